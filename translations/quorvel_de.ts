<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Quorvel</name>
    <message>
        <source>%d big drive(s) hidden so they can't be erased by mistake.</source>
        <translation>%d große Laufwerke ausgeblendet, damit sie nicht versehentlich gelöscht werden.</translation>
    </message>
    <message>
        <source>Can't open the ISO file.</source>
        <translation>Die ISO-Datei lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Can't read this file.</source>
        <translation>Diese Datei ist nicht lesbar.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Wird geprüft…</translation>
    </message>
    <message>
        <source>Choose ISO…</source>
        <translation>ISO wählen…</translation>
    </message>
    <message>
        <source>Choose an ISO file</source>
        <translation>ISO-Datei auswählen</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>Drop an ISO file here</source>
        <translation>ISO-Datei hierher ziehen</translation>
    </message>
    <message>
        <source>For ARM computers</source>
        <translation>Für ARM-Computer</translation>
    </message>
    <message>
        <source>ISO file</source>
        <translation>ISO-Datei</translation>
    </message>
    <message>
        <source>Make a bootable USB stick from an ISO file.</source>
        <translation>Erstellt einen bootfähigen USB-Stick aus einer ISO-Datei.</translation>
    </message>
    <message>
        <source>May not start from a USB stick (no USB boot record)</source>
        <translation>Startet evtl. nicht vom USB-Stick (kein USB-Bootsektor)</translation>
    </message>
    <message>
        <source>Not for Secure Boot PCs</source>
        <translation>Nicht für PCs mit Secure Boot</translation>
    </message>
    <message>
        <source>Older PCs only</source>
        <translation>Nur ältere PCs</translation>
    </message>
    <message>
        <source>Only USB sticks and other external disks are shown. Your Mac's own disk never is.</source>
        <translation>Nur USB-Sticks und andere externe Laufwerke werden angezeigt – das eigene Laufwerk nie.</translation>
    </message>
    <message>
        <source>Plug in a USB stick…</source>
        <translation>USB-Stick anschließen…</translation>
    </message>
    <message>
        <source>Quit Quorvel</source>
        <translation>Quorvel beenden</translation>
    </message>
    <message>
        <source>Quorvel is still writing</source>
        <translation>Quorvel schreibt noch</translation>
    </message>
    <message>
        <source>Quorvel needs your Mac password to write to “%@”.</source>
        <translation>Quorvel braucht Ihr Passwort, um auf „%@“ zu schreiben.</translation>
    </message>
    <message>
        <source>Reading back failed at %lld MB.</source>
        <translation>Zurücklesen bei %lld MB fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Reading the ISO file failed.</source>
        <translation>Die ISO-Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Ready to write</source>
        <translation>Bereit zum Schreiben</translation>
    </message>
    <message>
        <source>Show big drives too (300 GB and more)</source>
        <translation>Auch große Laufwerke zeigen (ab 300 GB)</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Stopped during the check. The USB stick is probably fine, but wasn't checked.</source>
        <translation>Während der Prüfung gestoppt. Der USB-Stick ist wahrscheinlich in Ordnung, wurde aber nicht geprüft.</translation>
    </message>
    <message>
        <source>Stopped. The USB stick is incomplete now — write it again or erase it.</source>
        <translation>Gestoppt. Der USB-Stick ist jetzt unvollständig — erneut schreiben oder löschen.</translation>
    </message>
    <message>
        <source>The ISO file is bigger than the USB stick.</source>
        <translation>Die ISO-Datei ist größer als der USB-Stick.</translation>
    </message>
    <message>
        <source>The ISO file is empty.</source>
        <translation>Die ISO-Datei ist leer.</translation>
    </message>
    <message>
        <source>The USB stick changed. Nothing was written — pick it again.</source>
        <translation>Der USB-Stick hat sich verändert. Es wurde nichts geschrieben — wählen Sie ihn erneut.</translation>
    </message>
    <message>
        <source>The USB stick is gone.</source>
        <translation>Der USB-Stick ist nicht mehr da.</translation>
    </message>
    <message>
        <source>The check failed: what's on the USB stick is not the same as the ISO. The stick may be faulty.</source>
        <translation>Die Prüfung ist fehlgeschlagen: Der Inhalt des USB-Sticks stimmt nicht mit der ISO überein. Der Stick ist vielleicht defekt.</translation>
    </message>
    <message>
        <source>USB stick</source>
        <translation>USB-Stick</translation>
    </message>
    <message>
        <source>Wait until it's done, or press Stop first.</source>
        <translation>Warten Sie, bis es fertig ist, oder drücken Sie zuerst „Stopp“.</translation>
    </message>
    <message>
        <source>Windows 10/11 and Linux installers (Ubuntu, Mint, Fedora, Debian…)</source>
        <translation>Installer für Windows 10/11 und Linux (Ubuntu, Mint, Fedora, Debian…)</translation>
    </message>
    <message>
        <source>Windows installer · Ready to write</source>
        <translation>Windows-Installer · Bereit zum Schreiben</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Write to USB stick</source>
        <translation>Auf USB-Stick schreiben</translation>
    </message>
    <message>
        <source>Writing failed at %lld MB (%@). Try another USB port or stick.</source>
        <translation>Schreiben bei %lld MB fehlgeschlagen (%@). Versuchen Sie einen anderen USB-Anschluss oder Stick.</translation>
    </message>
    <message>
        <source>macOS didn't allow writing to the USB stick.</source>
        <translation>macOS hat das Schreiben auf den USB-Stick nicht erlaubt.</translation>
    </message>
    <message>
        <source>The ISO file looks empty.</source>
        <translation>Die ISO-Datei scheint leer zu sein.</translation>
    </message>
    <message>
        <source>This ISO has a file over 4 GB that can't be split (%@).</source>
        <translation>Diese ISO enthält eine Datei über 4 GB, die sich nicht teilen lässt (%@).</translation>
    </message>
    <message>
        <source>This Windows ISO needs the splitter tool, which is missing from this copy of Quorvel.</source>
        <translation>Diese Windows-ISO braucht das Teilungswerkzeug, das in dieser Kopie von Quorvel fehlt.</translation>
    </message>
    <message>
        <source>Stopped. Nothing was written.</source>
        <translation>Gestoppt. Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Erasing the USB stick failed. Unplug it, plug it in again and retry.</source>
        <translation>Das Löschen des USB-Sticks ist fehlgeschlagen. Stick abziehen, wieder anschließen und erneut versuchen.</translation>
    </message>
    <message>
        <source>The USB stick didn't come back after erasing. Unplug it, plug it in again and retry.</source>
        <translation>Der USB-Stick ist nach dem Löschen nicht wieder erschienen. Stick abziehen, wieder anschließen und erneut versuchen.</translation>
    </message>
    <message>
        <source>Can't read %@ from the ISO.</source>
        <translation>%@ lässt sich nicht aus der ISO lesen.</translation>
    </message>
    <message>
        <source>Can't write %@ to the USB stick.</source>
        <translation>%@ lässt sich nicht auf den USB-Stick schreiben.</translation>
    </message>
    <message>
        <source>Writing failed (%@). Try another USB port or stick.</source>
        <translation>Schreiben fehlgeschlagen (%@). Anderen USB-Anschluss oder Stick versuchen.</translation>
    </message>
    <message>
        <source>The check failed for %@. The stick may be faulty.</source>
        <translation>Die Prüfung von %@ ist fehlgeschlagen. Der Stick ist möglicherweise defekt.</translation>
    </message>
    <message>
        <source>Splitting the big Windows file failed.</source>
        <translation>Das Teilen der großen Windows-Datei ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The USB stick didn't come back for the check. Unplug it, plug it in again and retry.</source>
        <translation>Der USB-Stick ist für die Prüfung nicht wieder erschienen. Stick abziehen, wieder anschließen und erneut versuchen.</translation>
    </message>
</context>
</TS>

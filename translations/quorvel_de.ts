<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Quorvel</name>
    <message numerus="yes">
        <source>%d big drive(s) hidden so they can't be erased by mistake.</source>
        <translation>
            <numerusform>%n großes Laufwerk ausgeblendet, damit es nicht versehentlich gelöscht wird.</numerusform>
            <numerusform>%n große Laufwerke ausgeblendet, damit sie nicht versehentlich gelöscht werden.</numerusform>
        </translation>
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
        <source>Checking… %d%%</source>
        <translation>Wird geprüft… %d%%</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>For ARM computers</source>
        <translation>Für ARM-Computer</translation>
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
        <source>This image isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will refuse to start from this stick unless Secure Boot is turned off in the PC's settings.</source>
        <translation>Dieses Abbild ist nicht für Secure Boot signiert. Die meisten Windows-PCs haben Secure Boot eingeschaltet und verweigern den Start von diesem Stick, solange Secure Boot in den Einstellungen des PCs nicht ausgeschaltet ist.</translation>
    </message>
    <message>
        <source>This image's boot loader isn't signed: Secure Boot PCs won't start it unless Secure Boot is turned off in the PC's settings.</source>
        <translation>Der Bootloader dieses Abbilds ist nicht signiert: PCs mit Secure Boot starten ihn nicht, außer Secure Boot wird in den Einstellungen des PCs ausgeschaltet.</translation>
    </message>
    <message>
        <source>This image only starts PCs with 32-bit UEFI, such as some small tablets. Most PCs won't start from it.</source>
        <translation>Dieses Abbild startet nur PCs mit 32-Bit-UEFI, etwa einige kleine Tablets. Die meisten PCs starten nicht davon.</translation>
    </message>
    <message>
        <source>This image is for ARM computers. It won't start a normal Intel/AMD PC.</source>
        <translation>Dieses Abbild ist für ARM-Computer. Es startet keinen normalen Intel/AMD-PC.</translation>
    </message>
    <message>
        <source>Boot loader not signed for Secure Boot</source>
        <translation>Bootloader nicht für Secure Boot signiert</translation>
    </message>
    <message>
        <source>This ISO's boot loader isn't signed: Secure Boot PCs won't start it ("Verification failed: (0x1A) Security Violation") unless Secure Boot is turned off in the PC's settings.</source>
        <translation>Der Bootloader dieses ISOs ist nicht signiert: PCs mit Secure Boot starten ihn nicht („Verification failed: (0x1A) Security Violation“), außer Secure Boot wird in den Einstellungen des PCs ausgeschaltet.</translation>
    </message>
    <message>
        <source>BIOS</source>
        <translation>BIOS</translation>
    </message>
    <message>
        <source>UEFI (64-bit)</source>
        <translation>UEFI (64 Bit)</translation>
    </message>
    <message>
        <source>UEFI (32-bit)</source>
        <translation>UEFI (32 Bit)</translation>
    </message>
    <message>
        <source>ARM (64-bit UEFI)</source>
        <translation>ARM (64-Bit-UEFI)</translation>
    </message>
    <message>
        <source>Starts: %@</source>
        <translation>Startet: %@</translation>
    </message>
    <message>
        <source>32-bit UEFI only</source>
        <translation>Nur 32-Bit-UEFI</translation>
    </message>
    <message>
        <source>This ISO only starts PCs with 32-bit UEFI, such as some small tablets. Most PCs won't start from it.</source>
        <translation>Dieses ISO startet nur PCs mit 32-Bit-UEFI, etwa einige kleine Tablets. Die meisten PCs starten nicht davon.</translation>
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
        <source>Stopping…</source>
        <translation>Wird gestoppt…</translation>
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
        <source>Write to %d USB sticks</source>
        <translation>Auf %d USB-Sticks schreiben</translation>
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
    <message>
        <source>This USB stick is too small</source>
        <translation>Dieser USB-Stick ist zu klein</translation>
    </message>
    <message>
        <source>The ISO needs %@, but the USB stick has %@.</source>
        <translation>Die ISO braucht %@, der USB-Stick hat aber nur %@.</translation>
    </message>
    <message>
        <source>Erase “%@” (%@)?</source>
        <translation>„%@“ (%@) löschen?</translation>
    </message>
    <message>
        <source>Everything on this disk will be deleted and replaced with %@. This can't be undone.</source>
        <translation>Alles auf diesem Laufwerk wird gelöscht und durch %@ ersetzt. Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message>
        <source>On it now:</source>
        <translation>Darauf ist jetzt:</translation>
    </message>
    <message>
        <source>This is a big drive, not a normal USB stick. Make sure it's the right one.</source>
        <translation>Das ist ein großes Laufwerk, kein gewöhnlicher USB-Stick. Vergewissern Sie sich, dass es das richtige ist.</translation>
    </message>
    <message>
        <source>This ISO only starts older PCs (or PCs set to "Legacy" start). New PCs may not start from it.</source>
        <translation>Diese ISO startet nur ältere PCs (oder PCs mit „Legacy“-Start). Neue PCs starten davon womöglich nicht.</translation>
    </message>
    <message>
        <source>This ISO is for ARM computers. It won't start a normal Intel/AMD PC.</source>
        <translation>Diese ISO ist für ARM-Computer. Einen normalen Intel/AMD-PC startet sie nicht.</translation>
    </message>
    <message>
        <source>This ISO isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will refuse to start from this stick ("Selected boot image did not authenticate") unless Secure Boot is turned off in the PC's settings.</source>
        <translation>Diese ISO ist nicht für Secure Boot signiert. Die meisten Windows-PCs haben Secure Boot eingeschaltet und verweigern den Start von diesem Stick („Selected boot image did not authenticate“), solange Secure Boot in den Einstellungen des PCs nicht ausgeschaltet ist.</translation>
    </message>
    <message>
        <source>Note: this ISO has no USB boot record, so the stick may not start a computer.</source>
        <translation>Hinweis: Diese ISO hat keinen USB-Bootsektor, der Stick startet einen Computer daher womöglich nicht.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Erase and Write</source>
        <translation>Löschen und schreiben</translation>
    </message>
    <message>
        <source>Opening the ISO…</source>
        <translation>ISO wird geöffnet…</translation>
    </message>
    <message>
        <source>Waiting for your Mac password…</source>
        <translation>Warten auf Ihr Passwort…</translation>
    </message>
    <message>
        <source>Erasing the USB stick…</source>
        <translation>USB-Stick wird gelöscht…</translation>
    </message>
    <message>
        <source>Checking the USB stick… %d%%</source>
        <translation>USB-Stick wird geprüft… %d%%</translation>
    </message>
    <message>
        <source>Writing… %d%% (%@ of %@, %@)</source>
        <translation>Wird geschrieben… %d%% (%@ von %@, %@)</translation>
    </message>
    <message>
        <source>Something went wrong. Nothing more was written.</source>
        <translation>Etwas ist schiefgegangen. Es wurde nichts mehr geschrieben.</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked. It has been ejected — you can unplug it.</source>
        <translation>Fertig! Der USB-Stick wurde geschrieben und geprüft. Er ist ausgeworfen — Sie können ihn abziehen.</translation>
    </message>
    <message>
        <source>Only USB sticks and other external disks are shown. Your Mac's own disk never is.</source>
        <comment>linux</comment>
        <translation>Nur USB-Sticks und andere externe Laufwerke werden angezeigt – das eigene Laufwerk dieses Computers nie.</translation>
    </message>
    <message>
        <source>Waiting for your Mac password…</source>
        <comment>linux</comment>
        <translation>Warten auf Ihr Passwort…</translation>
    </message>
    <message>
        <source>Quorvel needs your Mac password to write to “%@”.</source>
        <comment>linux</comment>
        <translation>Quorvel braucht Ihr Passwort, um auf „%@“ zu schreiben.</translation>
    </message>
    <message>
        <source>macOS didn't allow writing to the USB stick.</source>
        <comment>linux</comment>
        <translation>Das System hat das Schreiben auf den USB-Stick nicht erlaubt.</translation>
    </message>
    <message>
        <source>You aren't allowed to write USB sticks on this computer. Ask its administrator.</source>
        <translation>Sie dürfen auf diesem Computer keine USB-Sticks beschreiben. Fragen Sie den Administrator.</translation>
    </message>
    <message>
        <source>Quorvel couldn't ask for your password: no authentication agent is running. Start Quorvel from your desktop session.</source>
        <translation>Quorvel konnte nicht nach Ihrem Passwort fragen: Es läuft kein Authentifizierungsagent. Starten Sie Quorvel aus Ihrer Desktop-Sitzung.</translation>
    </message>
    <message>
        <source>Quorvel couldn't ask for your password: its polkit policy isn't installed. Install Quorvel under /usr.</source>
        <translation>Quorvel konnte nicht nach Ihrem Passwort fragen: Seine polkit-Richtlinie ist nicht installiert. Installieren Sie Quorvel unter /usr.</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Looking for USB sticks…</source>
        <translation>Suche nach USB-Sticks…</translation>
    </message>
    <message>
        <source>Preparing the USB stick…</source>
        <translation>USB-Stick wird vorbereitet…</translation>
    </message>
    <message>
        <source>Another write to this USB stick is in progress.</source>
        <translation>Auf diesen USB-Stick wird gerade schon geschrieben.</translation>
    </message>
    <message>
        <source>The ISO holds “%@”, a name a FAT32 stick can't hold.</source>
        <translation>Die ISO enthält „%@“, einen Namen, den ein FAT32-Stick nicht aufnehmen kann.</translation>
    </message>
    <message>
        <source>The USB stick was removed.</source>
        <translation>Der USB-Stick wurde entfernt.</translation>
    </message>
    <message>
        <source>The USB stick didn't answer.</source>
        <translation>Der USB-Stick hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Written by its block map: %@ of %@.</source>
        <translation>Nach seiner Blockkarte geschrieben: %@ von %@.</translation>
    </message>
    <message>
        <source>Zero KB</source>
        <translation>Null KB</translation>
    </message>
    <message numerus="yes">
        <source>%d byte(s)</source>
        <translation>
            <numerusform>%n Byte</numerusform>
            <numerusform>%n Byte</numerusform>
        </translation>
    </message>
    <message>
        <source>Quorvel couldn't ask for your password: polkit isn't running on this computer. Install or start polkit, then try again.</source>
        <translation>Quorvel konnte nicht nach Ihrem Passwort fragen: Auf diesem Computer läuft polkit nicht. Installieren oder starten Sie polkit und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>%@/s</source>
        <translation>%@/s</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>PB</source>
        <translation>PB</translation>
    </message>
    <message>
        <source>EB</source>
        <translation>EB</translation>
    </message>
    <message>
        <source>Writing failed</source>
        <translation>Schreiben fehlgeschlagen</translation>
    </message>
    <message>
        <source>USB stick ready</source>
        <translation>USB-Stick bereit</translation>
    </message>
    <message>
        <source>Writing a USB stick</source>
        <translation>Ein USB-Stick wird geschrieben</translation>
    </message>
    <message>
        <source>less than a minute left</source>
        <translation>noch knapp eine Minute</translation>
    </message>
    <message numerus="yes">
        <source>about %d minute(s) left</source>
        <translation>
            <numerusform>noch etwa %n Minute</numerusform>
            <numerusform>noch etwa %n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %d hour(s) left</source>
        <translation>
            <numerusform>noch etwa %n Stunde</numerusform>
            <numerusform>noch etwa %n Stunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Restore USB Stick…</source>
        <translation>USB-Stick wiederherstellen…</translation>
    </message>
    <message>
        <source>Erase “%@” (%@) and make it a normal USB stick?</source>
        <translation>„%@“ (%@) löschen und wieder zu einem normalen USB-Stick machen?</translation>
    </message>
    <message>
        <source>Everything on it will be deleted. It will hold one empty %@ volume named “%@”, over its whole size. This can't be undone.</source>
        <translation>Alles darauf wird gelöscht. Danach hat er ein leeres %@-Volume namens „%@“ über seine ganze Größe. Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message>
        <source>Erase and Restore</source>
        <translation>Löschen und wiederherstellen</translation>
    </message>
    <message>
        <source>Done! The USB stick is ready to use.</source>
        <translation>Fertig! Der USB-Stick ist einsatzbereit.</translation>
    </message>
    <message>
        <source>The USB stick is in use. Close the files open on it, then try again.</source>
        <translation>Der USB-Stick wird benutzt. Schließen Sie die Dateien, die darauf geöffnet sind, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The USB stick is write-protected. Slide its lock switch, or use another stick.</source>
        <translation>Der USB-Stick ist schreibgeschützt. Schieben Sie seinen Sperrschalter um oder nehmen Sie einen anderen Stick.</translation>
    </message>
    <message>
        <source>This stick is fake: it holds only about %@ of the %@ it claims. Don't use it for anything.</source>
        <translation>Dieser Stick ist gefälscht: Er fasst nur etwa %@ der angegebenen %@. Verwenden Sie ihn für nichts.</translation>
    </message>
    <message>
        <source>This stick loses data at around %@. It's failing.</source>
        <translation>Dieser Stick verliert Daten bei etwa %@. Er geht kaputt.</translation>
    </message>
    <message>
        <source>The stick passed this test. Try writing again; if it fails again, try another USB port or cable.</source>
        <translation>Der Stick hat diesen Test bestanden. Schreiben Sie erneut; schlägt es wieder fehl, versuchen Sie einen anderen USB-Anschluss oder ein anderes Kabel.</translation>
    </message>
    <message>
        <source>Test USB Stick…</source>
        <translation>USB-Stick testen…</translation>
    </message>
    <message>
        <source>Test “%@” (%@)?</source>
        <translation>„%@“ (%@) testen?</translation>
    </message>
    <message>
        <source>Erase and Test</source>
        <translation>Löschen und testen</translation>
    </message>
    <message>
        <source>Testing the USB stick… %d%%</source>
        <translation>USB-Stick wird getestet… %d%%</translation>
    </message>
    <message>
        <source>USB stick tested</source>
        <translation>USB-Stick getestet</translation>
    </message>
    <message>
        <source>Disk image</source>
        <translation>Datenträgerabbild</translation>
    </message>
    <message>
        <source>Compressed disk image (%@)</source>
        <translation>Komprimiertes Datenträgerabbild (%@)</translation>
    </message>
    <message>
        <source>For Raspberry Pi</source>
        <translation>Für Raspberry Pi</translation>
    </message>
    <message>
        <source>Starts on UEFI and older PCs</source>
        <translation>Startet auf UEFI- und älteren PCs</translation>
    </message>
    <message>
        <source>Starts on UEFI PCs</source>
        <translation>Startet auf UEFI-PCs</translation>
    </message>
    <message>
        <source>Starts on older PCs</source>
        <translation>Startet auf älteren PCs</translation>
    </message>
    <message>
        <source>No partition table</source>
        <translation>Keine Partitionstabelle</translation>
    </message>
    <message>
        <source>%@ compressed</source>
        <translation>%@ komprimiert</translation>
    </message>
    <message>
        <source>Disk images (%@)</source>
        <translation>Datenträgerabbilder (%@)</translation>
    </message>
    <message>
        <source>All files (%@)</source>
        <translation>Alle Dateien (%@)</translation>
    </message>
    <message>
        <source>The image needs %@, but the USB stick has %@.</source>
        <translation>Das Abbild braucht %@, der USB-Stick hat aber nur %@.</translation>
    </message>
    <message>
        <source>Note: this image has no partition table, so the stick may not start a computer.</source>
        <translation>Hinweis: Dieses Abbild hat keine Partitionstabelle, der Stick startet einen Computer daher womöglich nicht.</translation>
    </message>
    <message>
        <source>The image is damaged (%@).</source>
        <translation>Das Abbild ist beschädigt (%@).</translation>
    </message>
    <message>
        <source>This zip file holds more than one image (%@). Unpack it and choose one.</source>
        <translation>Diese ZIP-Datei enthält mehr als ein Abbild (%@). Entpacken Sie sie und wählen Sie eines aus.</translation>
    </message>
    <message>
        <source>This zip file holds no disk image.</source>
        <translation>Diese ZIP-Datei enthält kein Datenträgerabbild.</translation>
    </message>
    <message>
        <source>Can't open the image file.</source>
        <translation>Die Abbilddatei lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Reading the image file failed.</source>
        <translation>Die Abbilddatei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The image file is empty.</source>
        <translation>Die Abbilddatei ist leer.</translation>
    </message>
    <message>
        <source>The image is bigger than the USB stick.</source>
        <translation>Das Abbild ist größer als der USB-Stick.</translation>
    </message>
    <message>
        <source>The check failed: what's on the USB stick is not the same as the image. The stick may be faulty.</source>
        <translation>Die Prüfung ist fehlgeschlagen: Der Inhalt des USB-Sticks stimmt nicht mit dem Abbild überein. Der Stick ist vielleicht defekt.</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Doesn't match the pasted checksum</source>
        <translation>Stimmt nicht mit der eingefügten Prüfsumme überein</translation>
    </message>
    <message>
        <source>Doesn't match the given checksum</source>
        <translation>Stimmt nicht mit der angegebenen Prüfsumme überein</translation>
    </message>
    <message>
        <source>The given checksum is checked while writing</source>
        <translation>Die angegebene Prüfsumme wird beim Schreiben geprüft</translation>
    </message>
    <message>
        <source>Matches the given checksum</source>
        <translation>Stimmt mit der angegebenen Prüfsumme überein</translation>
    </message>
    <message>
        <source>Matches the pasted checksum</source>
        <translation>Stimmt mit der eingefügten Prüfsumme überein</translation>
    </message>
    <message>
        <source>Matches %@, signed by %@</source>
        <translation>Stimmt mit %@ überein, signiert von %@</translation>
    </message>
    <message>
        <source>Matches %@, signed by %@ (the key has expired)</source>
        <translation>Stimmt mit %@ überein, signiert von %@ (der Schlüssel ist abgelaufen)</translation>
    </message>
    <message>
        <source>Matches %@ (signed by a key this computer doesn't have)</source>
        <translation>Stimmt mit %@ überein (signiert mit einem Schlüssel, den dieser Computer nicht hat)</translation>
    </message>
    <message>
        <source>Matches %@ (not signed)</source>
        <translation>Stimmt mit %@ überein (nicht signiert)</translation>
    </message>
    <message>
        <source>Checking against the pasted checksum… %d%%</source>
        <translation>Vergleich mit der eingefügten Prüfsumme… %d%%</translation>
    </message>
    <message>
        <source>Checking against %@… %d%%</source>
        <translation>Vergleich mit %@… %d%%</translation>
    </message>
    <message>
        <source>The clipboard holds no SHA-256 or SHA-512 checksum.</source>
        <translation>Die Zwischenablage enthält keine SHA-256- oder SHA-512-Prüfsumme.</translation>
    </message>
    <message>
        <source>%@ has a bad signature: it was changed after it was signed. Download the image and its checksum file again.</source>
        <translation>%@ hat eine ungültige Signatur: Die Datei wurde nach dem Signieren verändert. Laden Sie das Abbild und seine Prüfsummendatei erneut herunter.</translation>
    </message>
    <message>
        <source>This image doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.</source>
        <translation>Dieses Abbild stimmt nicht mit der Prüfsumme seines Herausgebers überein: Der Download ist beschädigt oder wurde verändert. Laden Sie es erneut herunter.</translation>
    </message>
    <message>
        <source>This ISO doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.</source>
        <translation>Diese ISO stimmt nicht mit der Prüfsumme ihres Herausgebers überein: Der Download ist beschädigt oder wurde verändert. Laden Sie sie erneut herunter.</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked; it matches %@ (signed by %@). It has been ejected — you can unplug it.</source>
        <translation>Fertig! Der USB-Stick wurde geschrieben und geprüft; er stimmt mit %@ überein (signiert von %@). Er ist ausgeworfen — Sie können ihn abziehen.</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked; it matches %@. It has been ejected — you can unplug it.</source>
        <translation>Fertig! Der USB-Stick wurde geschrieben und geprüft; er stimmt mit %@ überein. Er ist ausgeworfen — Sie können ihn abziehen.</translation>
    </message>
    <message>
        <source>The ISO file changed while it was written.</source>
        <translation>Die ISO-Datei hat sich während des Schreibens verändert.</translation>
    </message>
    <message>
        <source>The image file changed while it was written.</source>
        <translation>Die Abbilddatei hat sich während des Schreibens verändert.</translation>
    </message>
    <message>
        <source>%@ is signed with a revoked key</source>
        <translation>%@ ist mit einem widerrufenen Schlüssel signiert</translation>
    </message>
    <message>
        <source>%@ is signed with a key its owner has revoked, so it can't vouch for this image. Download the image and its checksum file again from the publisher.</source>
        <translation>%@ ist mit einem Schlüssel signiert, den sein Inhaber widerrufen hat. Die Datei bürgt deshalb nicht für dieses Abbild. Laden Sie das Abbild und seine Prüfsummendatei erneut vom Herausgeber herunter.</translation>
    </message>
    <message>
        <source>%@ has a bad signature</source>
        <translation>%@ hat eine ungültige Signatur</translation>
    </message>
    <message>
        <source>Doesn't match %@</source>
        <translation>Stimmt nicht mit %@ überein</translation>
    </message>
    <message>
        <source>%@ lists two different checksums for this image</source>
        <translation>%@ nennt zwei verschiedene Prüfsummen für dieses Abbild</translation>
    </message>
    <message>
        <source>The pasted checksum is checked while writing</source>
        <translation>Die eingefügte Prüfsumme wird beim Schreiben geprüft</translation>
    </message>
    <message>
        <source>%@ is checked while writing</source>
        <translation>%@ wird beim Schreiben geprüft</translation>
    </message>
    <message>
        <source>%@ lists two different checksums for this image, so it can't say whether the download is intact. Download the image and its checksum file again.</source>
        <translation>%@ nennt zwei verschiedene Prüfsummen für dieses Abbild und kann daher nicht sagen, ob der Download unversehrt ist. Laden Sie das Abbild und seine Prüfsummendatei erneut herunter.</translation>
    </message>
    <message>
        <source>The image is on this USB stick. Copy it somewhere else first.</source>
        <translation>Das Abbild liegt auf diesem USB-Stick. Kopieren Sie es zuerst an einen anderen Ort.</translation>
    </message>
    <message>
        <source>The image doesn't match its checksum: the download is damaged or was changed. Download it again.</source>
        <translation>Das Abbild stimmt nicht mit seiner Prüfsumme überein: Der Download ist beschädigt oder wurde verändert. Laden Sie es erneut herunter.</translation>
    </message>
    <message>
        <source>Quorvel couldn't reserve the USB stick for this job (%@). Try again.</source>
        <translation>Quorvel konnte den USB-Stick nicht für diesen Vorgang reservieren (%@). Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Quorvel can't write %@ archives. Unpack the image first.</source>
        <translation>Quorvel kann keine %@-Archive schreiben. Entpacken Sie das Abbild zuerst.</translation>
    </message>
    <message>
        <source>Quorvel can't write images compressed with %@. Unpack the image first.</source>
        <translation>Quorvel kann keine mit %@ komprimierten Abbilder schreiben. Entpacken Sie das Abbild zuerst.</translation>
    </message>
    <message>
        <source>The zip is password-protected. Unpack the image first.</source>
        <translation>Das ZIP-Archiv ist passwortgeschützt. Entpacken Sie das Abbild zuerst.</translation>
    </message>
    <message>
        <source>This is a Linux kernel, not a disk image. It belongs in a boot loader's folder, not on a USB stick of its own.</source>
        <translation>Dies ist ein Linux-Kernel, kein Datenträgerabbild. Er gehört in den Ordner eines Bootloaders, nicht allein auf einen USB-Stick.</translation>
    </message>
    <message>
        <source>This is an EFI program, not a disk image. It belongs on an EFI partition, in its EFI folder.</source>
        <translation>Dies ist ein EFI-Programm, kein Datenträgerabbild. Es gehört auf eine EFI-Partition, in deren EFI-Ordner.</translation>
    </message>
    <message>
        <source>The image is compressed twice: it holds a file compressed with %@. Unpack it first, then choose the image.</source>
        <translation>Das Abbild ist doppelt komprimiert: Es enthält eine mit %@ komprimierte Datei. Entpacken Sie es zuerst und wählen Sie dann das Abbild.</translation>
    </message>
    <message>
        <source>This stick is very slow: it writes only %@ a second. Writing an image on it will take a long time.</source>
        <translation>Dieser Stick ist sehr langsam: Er schreibt nur %@ pro Sekunde. Ein Abbild darauf zu schreiben, dauert lange.</translation>
    </message>
    <message>
        <source>The stick passed this test.</source>
        <translation>Der Stick hat diesen Test bestanden.</translation>
    </message>
    <message>
        <source>The test writes over parts of the stick, which holds no good copy of the image now anyway.</source>
        <translation>Der Test überschreibt Teile des Sticks, der ohnehin keine gute Kopie des Abbilds mehr enthält.</translation>
    </message>
    <message>
        <source>The test writes over parts of the stick: what's on it now will be lost.</source>
        <translation>Der Test überschreibt Teile des Sticks: Was jetzt darauf ist, geht verloren.</translation>
    </message>
    <message numerus="yes">
        <source>The quick test takes about %d second(s).</source>
        <translation>
            <numerusform>Der schnelle Test dauert etwa %n Sekunde.</numerusform>
            <numerusform>Der schnelle Test dauert etwa %n Sekunden.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Testing every block takes about %d minute(s).</source>
        <translation>
            <numerusform>Jeden Block zu testen, dauert etwa %n Minute.</numerusform>
            <numerusform>Jeden Block zu testen, dauert etwa %n Minuten.</numerusform>
        </translation>
    </message>
    <message>
        <source>A stick that passes is left empty, as Restore leaves it.</source>
        <translation>Ein Stick, der besteht, bleibt leer zurück, wie nach „Wiederherstellen“.</translation>
    </message>
    <message>
        <source>Test Every Block</source>
        <translation>Jeden Block testen</translation>
    </message>
    <message>
        <source>This stick loses data in several places, the first at around %@: only %@ of its %@ held what was written. It's failing.</source>
        <translation>Dieser Stick verliert an mehreren Stellen Daten, die erste bei etwa %@: Nur %@ seiner %@ haben behalten, was geschrieben wurde. Er ist defekt.</translation>
    </message>
    <message>
        <source>Restoring failed</source>
        <translation>Wiederherstellen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Restoring a USB stick</source>
        <translation>Ein USB-Stick wird wiederhergestellt</translation>
    </message>
    <message>
        <source>Testing a USB stick</source>
        <translation>Ein USB-Stick wird getestet</translation>
    </message>
    <message>
        <source>Make a bootable USB stick from an ISO or disk image.</source>
        <translation>Bootfähige USB-Sticks aus ISO- und Datenträgerabbildern.</translation>
    </message>
    <message>
        <source>Drop an image here</source>
        <translation>Abbild hierher ziehen</translation>
    </message>
    <message>
        <source>Choose Image…</source>
        <translation>Abbild wählen…</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Abbild</translation>
    </message>
    <message>
        <source>Choose an image</source>
        <translation>Abbild auswählen</translation>
    </message>
    <message>
        <source>Quorvel can't read which Windows this ISO installs, so it can't answer Setup's questions. Write it without the options.</source>
        <translation>Quorvel kann nicht lesen, welches Windows diese ISO installiert, und deshalb die Fragen des Setups nicht beantworten. Schreiben Sie sie ohne die Optionen.</translation>
    </message>
    <message>
        <source>These options are for Windows 11; this ISO installs an older Windows. Write it without them.</source>
        <translation>Diese Optionen sind für Windows 11; diese ISO installiert ein älteres Windows. Schreiben Sie sie ohne die Optionen.</translation>
    </message>
    <message>
        <source>Setup's questions can't be answered for this ISO's kind of PC. Write it without the options.</source>
        <translation>Für die PC-Art dieser ISO lassen sich die Fragen des Setups nicht beantworten. Schreiben Sie sie ohne die Optionen.</translation>
    </message>
    <message>
        <source>Adding Setup's answers to the USB stick failed. Unplug it, plug it in again and retry.</source>
        <translation>Die Antworten für das Setup konnten nicht auf den USB-Stick geschrieben werden. Stick abziehen, wieder einstecken und erneut versuchen.</translation>
    </message>
    <message>
        <source>Windows Setup options</source>
        <translation>Optionen für das Windows-Setup</translation>
    </message>
    <message>
        <source>Quorvel can answer some of Windows Setup's questions for you. The rest of the stick stays as Microsoft made it.</source>
        <translation>Quorvel kann einige Fragen des Windows-Setups für Sie beantworten. Der Rest des Sticks bleibt, wie Microsoft ihn gemacht hat.</translation>
    </message>
    <message>
        <source>Install on PCs without TPM 2.0, Secure Boot or 4 GB of RAM</source>
        <translation>Auf PCs ohne TPM 2.0, Secure Boot oder 4 GB RAM installieren</translation>
    </message>
    <message>
        <source>Windows 11 Setup refuses such PCs otherwise.</source>
        <translation>Sonst lehnt das Setup von Windows 11 solche PCs ab.</translation>
    </message>
    <message>
        <source>Allow a local account without a Microsoft account or network</source>
        <translation>Lokales Konto ohne Microsoft-Konto und ohne Netzwerk erlauben</translation>
    </message>
    <message>
        <source>A password you type here is kept on the stick; leave it empty to set one later in Windows.</source>
        <translation>Ein hier eingegebenes Passwort wird auf dem Stick gespeichert; lassen Sie es leer, um später in Windows eines festzulegen.</translation>
    </message>
    <message>
        <source>Type a name for the local account.</source>
        <translation>Geben Sie einen Namen für das lokale Konto ein.</translation>
    </message>
    <message>
        <source>Windows takes account names of up to 20 characters. Choose a shorter name.</source>
        <translation>Windows nimmt Kontonamen mit bis zu 20 Zeichen an. Wählen Sie einen kürzeren Namen.</translation>
    </message>
    <message>
        <source>Windows keeps the name “%@” for itself. Choose another name.</source>
        <translation>Windows behält den Namen „%@“ sich selbst vor. Wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Windows doesn't take these characters in an account name: %@</source>
        <translation>Windows nimmt diese Zeichen in einem Kontonamen nicht an: %@</translation>
    </message>
    <message>
        <source>An account name needs a letter or a digit.</source>
        <translation>Ein Kontoname braucht einen Buchstaben oder eine Ziffer.</translation>
    </message>
    <message>
        <source>Account name:</source>
        <translation>Kontoname:</translation>
    </message>
    <message>
        <source>Password (optional):</source>
        <translation>Passwort (optional):</translation>
    </message>
    <message>
        <source>Skip the privacy questions</source>
        <translation>Datenschutzfragen überspringen</translation>
    </message>
    <message>
        <source>Setup turns the optional data sharing off without asking.</source>
        <translation>Das Setup schaltet die optionale Datenweitergabe ohne Nachfrage aus.</translation>
    </message>
    <message>
        <source>Use this computer's region, language and keyboard</source>
        <translation>Region, Sprache und Tastatur dieses Computers verwenden</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Windows Setup will answer the questions you chose by itself.</source>
        <translation>Das Windows-Setup beantwortet die gewählten Fragen selbst.</translation>
    </message>
    <message>
        <source>Windows installer</source>
        <translation>Windows-Installer</translation>
    </message>
    <message>
        <source>Writing… %d%% of the file read (%@ written, %@)</source>
        <translation>Wird geschrieben… %d%% der Datei gelesen (%@ geschrieben, %@)</translation>
    </message>
    <message>
        <source>The image doesn't match its block map at %lld MB. Download the image and its .bmap file again.</source>
        <translation>Das Abbild passt bei %lld MB nicht zu seiner Blockkarte. Laden Sie das Abbild und seine .bmap-Datei erneut herunter.</translation>
    </message>
    <message>
        <source>Unknown option %@. See “quorvel-cli --help”.</source>
        <translation>Unbekannte Option %@. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>Unknown command %@. See “quorvel-cli --help”.</source>
        <translation>Unbekannter Befehl %@. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>%@ needs a value.</source>
        <translation>%@ braucht einen Wert.</translation>
    </message>
    <message>
        <source>Unexpected %@. See “quorvel-cli --help”.</source>
        <translation>Unerwartet: %@. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>Name one image. See “quorvel-cli --help”.</source>
        <translation>Nennen Sie ein Abbild. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>Name an image and at least one disk. See “quorvel-cli --help”.</source>
        <translation>Nennen Sie ein Abbild und mindestens ein Laufwerk. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>A disk is named twice.</source>
        <translation>Ein Laufwerk ist doppelt genannt.</translation>
    </message>
    <message>
        <source>Name one disk. See “quorvel-cli --help”.</source>
        <translation>Nennen Sie ein Laufwerk. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>
For tests only: --disk-tool PATH and --authopen PATH run those programs instead
of Quorvel's own disk tool and opening helper (to try it on a loop device);
--test-ca FILE trusts that certificate authority too (a loopback server's).
</source>
        <translation>
Nur für Tests: --disk-tool PFAD und --authopen PFAD führen diese Programme statt
Quorvels eigenem Laufwerkswerkzeug und Öffnungshelfer aus (um es an einem Loop-Gerät auszuprobieren);
--test-ca DATEI vertraut auch dieser Zertifizierungsstelle (der eines Loopback-Servers).
</translation>
    </message>
    <message>
        <source>Give --sha256 or --sums, not both.</source>
        <translation>Geben Sie --sha256 oder --sums an, nicht beides.</translation>
    </message>
    <message>
        <source>--sha256 and --sums go with “check”.</source>
        <translation>--sha256 und --sums gehören zu „check“.</translation>
    </message>
    <message>
        <source>Type “yes” to go on: </source>
        <translation>Geben Sie „ja“ ein, um fortzufahren: </translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>No external disk is plugged in.</source>
        <translation>Kein externes Laufwerk angeschlossen.</translation>
    </message>
    <message>
        <source>(a big drive: needs --big)</source>
        <translation>(ein großes Laufwerk: braucht --big)</translation>
    </message>
    <message>
        <source>Can't read %@.</source>
        <translation>%@ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>That isn't a SHA-256 or SHA-512 checksum.</source>
        <translation>Das ist keine SHA-256- oder SHA-512-Prüfsumme.</translation>
    </message>
    <message>
        <source>%@ doesn't list this image.</source>
        <translation>%@ führt dieses Abbild nicht auf.</translation>
    </message>
    <message>
        <source>No checksum file beside the image lists it. Give one with --sums, or a checksum with --sha256.</source>
        <translation>Keine Prüfsummendatei neben dem Abbild führt es auf. Geben Sie eine mit --sums an oder eine Prüfsumme mit --sha256.</translation>
    </message>
    <message>
        <source>Erasing needs a “yes”: run this on a terminal, or add --yes.</source>
        <translation>Zum Löschen braucht es ein „ja“: Starten Sie dies in einem Terminal oder fügen Sie --yes hinzu.</translation>
    </message>
    <message>
        <source>Nothing was erased.</source>
        <translation>Es wurde nichts gelöscht.</translation>
    </message>
    <message>
        <source>Nothing was written: the password was cancelled.</source>
        <translation>Es wurde nichts geschrieben: Die Passworteingabe wurde abgebrochen.</translation>
    </message>
    <message>
        <source>%@ is not an external disk Quorvel may erase. See “quorvel-cli list”.</source>
        <translation>%@ ist kein externes Laufwerk, das Quorvel löschen darf. Siehe „quorvel-cli list“.</translation>
    </message>
    <message>
        <source>%@ is a big drive, not a normal USB stick. Add --big if it is the right one.</source>
        <translation>%@ ist ein großes Laufwerk, kein normaler USB-Stick. Fügen Sie --big hinzu, wenn es das richtige ist.</translation>
    </message>
    <message>
        <source>%@ is a disk already named.</source>
        <translation>%@ ist ein bereits genanntes Laufwerk.</translation>
    </message>
    <message>
        <source>Done! %d USB sticks were written and checked. They have been ejected.</source>
        <translation>Fertig! %d USB-Sticks wurden geschrieben und geprüft. Sie wurden ausgeworfen.</translation>
    </message>
    <message>
        <source>%d of %d USB sticks were written and checked. See each stick's line for what went wrong.</source>
        <translation>%d von %d USB-Sticks wurden geschrieben und geprüft. Was schiefging, steht in der Zeile des jeweiligen Sticks.</translation>
    </message>
    <message>
        <source>Write to several sticks</source>
        <translation>Auf mehrere Sticks schreiben</translation>
    </message>
    <message>
        <source>USB sticks to write</source>
        <translation>Zu beschreibende USB-Sticks</translation>
    </message>
    <message>
        <source>“%@”:</source>
        <translation>„%@“:</translation>
    </message>
    <message>
        <source>Writing %d USB sticks…</source>
        <translation>%d USB-Sticks werden geschrieben …</translation>
    </message>
    <message>
        <source>Erase %d USB sticks?</source>
        <translation>%d USB-Sticks löschen?</translation>
    </message>
    <message>
        <source>Everything on these disks will be deleted and replaced with %@. This can't be undone.</source>
        <translation>Alles auf diesen Laufwerken wird gelöscht und durch %@ ersetzt. Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message>
        <source>“%@” (%@)</source>
        <translation>„%@“ (%@)</translation>
    </message>
    <message>
        <source>One of them is a big drive, not a normal USB stick. Make sure it's the right one.</source>
        <translation>Eines davon ist ein großes Laufwerk, kein normaler USB-Stick. Vergewissern Sie sich, dass es das richtige ist.</translation>
    </message>
    <message>
        <source>Keep files and settings between starts</source>
        <translation>Dateien und Einstellungen zwischen den Starts behalten</translation>
    </message>
    <message>
        <source>Can keep files between starts (--persistence)</source>
        <translation>Kann Dateien zwischen den Starts behalten (--persistence)</translation>
    </message>
    <message>
        <source>What you save, install or change in the live system stays on the stick. It starts on UEFI PCs only.</source>
        <translation>Was Sie im Live-System speichern, installieren oder ändern, bleibt auf dem Stick. Er startet nur auf UEFI-PCs.</translation>
    </message>
    <message>
        <source>Room for kept files:</source>
        <translation>Platz für behaltene Dateien:</translation>
    </message>
    <message>
        <source>%@ isn't a size. Give one such as 4G or 512M, or “rest”.</source>
        <translation>%@ ist keine Größe. Geben Sie eine wie 4G oder 512M an, oder „rest“.</translation>
    </message>
    <message>
        <source>--persistence goes with “write”.</source>
        <translation>--persistence gehört zu „write“.</translation>
    </message>
    <message>
        <source>This computer can't make the ext4 volume that keeps the files. Write the image without --persistence.</source>
        <translation>Dieser Computer kann das ext4-Volume für die behaltenen Dateien nicht anlegen. Schreiben Sie das Abbild ohne --persistence.</translation>
    </message>
    <message>
        <source>This image can't keep files between starts: it doesn't start an Ubuntu-family or Debian live system. Write it without that option.</source>
        <translation>Dieses Abbild kann keine Dateien zwischen den Starts behalten: Es startet kein Live-System der Ubuntu-Familie oder von Debian. Schreiben Sie es ohne diese Option.</translation>
    </message>
    <message>
        <source>This ISO has a file over 4 GB (%@). A stick that keeps files holds them on FAT32, which can't. Write it without keeping files.</source>
        <translation>Dieses ISO enthält eine Datei über 4 GB (%@). Ein Stick, der Dateien behält, legt sie auf FAT32 ab, und das geht dort nicht. Schreiben Sie es, ohne Dateien zu behalten.</translation>
    </message>
    <message>
        <source>Quorvel can't read the image's boot file %@, so it can't make it keep files. Write it without keeping files.</source>
        <translation>Quorvel kann die Startdatei %@ des Abbilds nicht lesen und sie deshalb nicht Dateien behalten lassen. Schreiben Sie es, ohne Dateien zu behalten.</translation>
    </message>
    <message>
        <source>The image's boot file %@ looks for the ISO's own volume by its ID, which a stick that keeps files can't have. Write it without keeping files.</source>
        <translation>Die Startdatei %@ des Abbilds sucht das Volume des ISO über seine ID, die ein Stick, der Dateien behält, nicht haben kann. Schreiben Sie es, ohne Dateien zu behalten.</translation>
    </message>
    <message>
        <source>This USB stick is too small to keep files between starts: it needs room for the image's files and 1 GB more.</source>
        <translation>Dieser USB-Stick ist zu klein, um Dateien zwischen den Starts zu behalten: Er braucht Platz für die Dateien des Abbilds und 1 GB mehr.</translation>
    </message>
    <message>
        <source>This USB stick has room for at most %@ of kept files. Choose less.</source>
        <translation>Dieser USB-Stick hat Platz für höchstens %@ behaltene Dateien. Wählen Sie weniger.</translation>
    </message>
    <message>
        <source>The check failed for the part of the stick that keeps files. The stick may be faulty.</source>
        <translation>Die Prüfung des Teils des Sticks, der Dateien behält, ist fehlgeschlagen. Der Stick ist möglicherweise defekt.</translation>
    </message>
    <message>
        <source>Downloaded Images</source>
        <translation>Heruntergeladene Abbilder</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Last Used</source>
        <translation>Zuletzt benutzt</translation>
    </message>
    <message>
        <source>No downloaded images.</source>
        <translation>Keine heruntergeladenen Abbilder.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>Alle löschen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Keep downloaded images</source>
        <translation>Heruntergeladene Abbilder behalten</translation>
    </message>
    <message>
        <source>Use at most:</source>
        <translation>Höchstens belegen:</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>Unvollständig</translation>
    </message>
    <message>
        <source>A write is using this image.</source>
        <translation>Ein laufender Schreibvorgang benutzt dieses Abbild.</translation>
    </message>
    <message>
        <source>Downloaded Images…</source>
        <translation>Heruntergeladene Abbilder…</translation>
    </message>
    <message>
        <source>No checksum list was found beside the image on the server: nothing shows it is the publisher's.</source>
        <translation>Neben dem Abbild auf dem Server wurde keine Prüfsummenliste gefunden: Nichts zeigt, dass es vom Herausgeber stammt.</translation>
    </message>
    <message>
        <source>Checked against %@ as it downloads.</source>
        <translation>Wird beim Herunterladen mit %@ verglichen.</translation>
    </message>
    <message>
        <source>Looking for its publisher's checksum list…</source>
        <translation>Suche nach der Prüfsummenliste des Herausgebers…</translation>
    </message>
    <message>
        <source>There isn't room to keep this download for the next stick: it is deleted once written.</source>
        <translation>Es ist kein Platz, diesen Download für den nächsten Stick zu behalten: Er wird nach dem Schreiben gelöscht.</translation>
    </message>
    <message>
        <source>This ISO is downloaded whole before it is written: only the whole file tells whether it is a Windows installer.</source>
        <translation>Diese ISO wird vor dem Schreiben ganz heruntergeladen: Erst die ganze Datei zeigt, ob sie ein Windows-Installer ist.</translation>
    </message>
    <message>
        <source>%@ isn't a web address.</source>
        <translation>%@ ist keine Webadresse.</translation>
    </message>
    <message>
        <source>Name a web address, and where to save it if you like. See “quorvel-cli --help”.</source>
        <translation>Nennen Sie eine Webadresse und, wenn Sie möchten, wohin der Download gespeichert wird. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>Use “cache list”, “cache clear” or “cache remove NAME”.</source>
        <translation>Verwenden Sie „cache list“, „cache clear“ oder „cache remove NAME“.</translation>
    </message>
    <message>
        <source>Download the image first: “quorvel-cli download URL”.</source>
        <translation>Laden Sie das Abbild zuerst herunter: „quorvel-cli download URL“.</translation>
    </message>
    <message>
        <source>--mirror goes with an image's web address.</source>
        <translation>--mirror gehört zur Webadresse eines Abbilds.</translation>
    </message>
    <message>
        <source>The server lists no checksum file for this image: nothing shows it is the publisher's.</source>
        <translation>Der Server führt keine Prüfsummendatei für dieses Abbild auf: Nichts zeigt, dass es vom Herausgeber stammt.</translation>
    </message>
    <message>
        <source>%@ is a folder. Name the file to save.</source>
        <translation>%@ ist ein Ordner. Nennen Sie die Datei, in die gespeichert werden soll.</translation>
    </message>
    <message>
        <source>Downloaded %@.</source>
        <translation>%@ heruntergeladen.</translation>
    </message>
    <message>
        <source>Deleted the downloaded images (%@).</source>
        <translation>Die heruntergeladenen Abbilder wurden gelöscht (%@).</translation>
    </message>
    <message>
        <source>No downloaded image is called %@. See “quorvel-cli cache list”.</source>
        <translation>Kein heruntergeladenes Abbild heißt %@. Siehe „quorvel-cli cache list“.</translation>
    </message>
    <message>
        <source>Deleted %@.</source>
        <translation>%@ gelöscht.</translation>
    </message>
    <message>
        <source>Quorvel downloads only from secure addresses (https://). This one begins with %@.</source>
        <translation>Quorvel lädt nur von sicheren Adressen (https://) herunter. Diese beginnt mit %@.</translation>
    </message>
    <message>
        <source>Quorvel couldn't reach the server (%@). Check the network, then try again.</source>
        <translation>Quorvel konnte den Server nicht erreichen (%@). Prüfen Sie das Netzwerk und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The server has no file at this address. The address may be out of date.</source>
        <translation>Der Server hat unter dieser Adresse keine Datei. Die Adresse ist vielleicht veraltet.</translation>
    </message>
    <message>
        <source>The server answered with error %@. Try again later.</source>
        <translation>Der Server hat mit Fehler %@ geantwortet. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The server's certificate can't be trusted (%@). Nothing was taken from it.</source>
        <translation>Dem Zertifikat des Servers ist nicht zu trauen (%@). Von ihm wurde nichts geladen.</translation>
    </message>
    <message>
        <source>The server sent Quorvel on to an address that isn't secure. Nothing was taken from it.</source>
        <translation>Der Server hat Quorvel an eine unsichere Adresse weitergeleitet. Von dort wurde nichts geladen.</translation>
    </message>
    <message>
        <source>The server sent Quorvel on too many times. The address may be out of date.</source>
        <translation>Der Server hat Quorvel zu oft weitergeleitet. Die Adresse ist vielleicht veraltet.</translation>
    </message>
    <message>
        <source>The server sent the file compressed (%@), not as it is. Try another server.</source>
        <translation>Der Server hat die Datei komprimiert gesendet (%@), nicht so, wie sie ist. Versuchen Sie einen anderen Server.</translation>
    </message>
    <message>
        <source>The server sent more than the size it gave. Try another server.</source>
        <translation>Der Server hat mehr gesendet, als er als Größe angegeben hat. Versuchen Sie einen anderen Server.</translation>
    </message>
    <message>
        <source>The download broke off, and the server can't go on from there. Try again.</source>
        <translation>Der Download ist abgebrochen, und der Server kann dort nicht weitermachen. Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The file on the server changed during the download. Try again.</source>
        <translation>Die Datei auf dem Server hat sich während des Downloads verändert. Versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The download kept breaking off. Check the network, then try again.</source>
        <translation>Der Download ist immer wieder abgebrochen. Prüfen Sie das Netzwerk und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>This address gives a web page, not an image. Copy the link to the image itself.</source>
        <translation>Diese Adresse liefert eine Webseite, kein Abbild. Kopieren Sie den Link zum Abbild selbst.</translation>
    </message>
    <message>
        <source>Quorvel couldn't save the download in %@. Free some space, then try again.</source>
        <translation>Quorvel konnte den Download nicht in %@ speichern. Geben Sie Speicherplatz frei und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>There's no room on this computer for the download (%@). Free some space, then try again.</source>
        <translation>Auf diesem Computer ist kein Platz für den Download (%@). Geben Sie Speicherplatz frei und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The download was stopped.</source>
        <translation>Der Download wurde gestoppt.</translation>
    </message>
    <message>
        <source>Waiting for the network… (retry %@ of %@)</source>
        <translation>Warten auf das Netzwerk… (Wiederholung %@ von %@)</translation>
    </message>
    <message>
        <source>Downloading %@… %@</source>
        <translation>%@ wird heruntergeladen… %@</translation>
    </message>
    <message>
        <source>Downloading %@… %d%%</source>
        <translation>%@ wird heruntergeladen… %d%%</translation>
    </message>
    <message>
        <source>The USB stick is incomplete now — write it again or erase it.</source>
        <translation>Der USB-Stick ist jetzt unvollständig — erneut schreiben oder löschen.</translation>
    </message>
    <message>
        <source>Downloading… %@</source>
        <translation>Wird heruntergeladen… %@</translation>
    </message>
    <message>
        <source>Downloading… %d%%</source>
        <translation>Wird heruntergeladen… %d%%</translation>
    </message>
    <message>
        <source>Name at most one thing to look for. See “quorvel-cli --help”.</source>
        <translation>Nennen Sie höchstens eines, nach dem gesucht wird. Siehe „quorvel-cli --help“.</translation>
    </message>
    <message>
        <source>The catalogue %@ can't be used (%@).</source>
        <translation>Der Katalog %@ ist nicht verwendbar (%@).</translation>
    </message>
    <message>
        <source>Can't read %@, and no catalogue entry is called so. See “quorvel-cli catalogue”.</source>
        <translation>%@ kann nicht gelesen werden, und kein Katalogeintrag heißt so. Siehe „quorvel-cli catalogue“.</translation>
    </message>
    <message>
        <source>%@ %@, from %@</source>
        <translation>%@ %@, von %@</translation>
    </message>
    <message>
        <source>Quorvel's catalogue of %@; current releases are looked up when named.</source>
        <translation>Quorvels Katalog vom %@; aktuelle Versionen werden nachgeschlagen, wenn sie genannt werden.</translation>
    </message>
    <message>
        <source>Current: %@</source>
        <translation>Aktuell: %@</translation>
    </message>
    <message>
        <source>The publisher's folder shows no release Quorvel knows how to find. Quorvel may need an update.</source>
        <translation>Der Ordner des Herausgebers zeigt keine Version, die Quorvel zu finden weiß. Quorvel braucht vielleicht ein Update.</translation>
    </message>
    <message>
        <source>The publisher's checksum list isn't where it used to be. Quorvel may need an update.</source>
        <translation>Die Prüfsummenliste des Herausgebers ist nicht mehr dort, wo sie war. Quorvel braucht vielleicht ein Update.</translation>
    </message>
    <message>
        <source>The publisher's checksum list names no image of this kind. Quorvel may need an update.</source>
        <translation>Die Prüfsummenliste des Herausgebers nennt kein Abbild dieser Art. Quorvel braucht vielleicht ein Update.</translation>
    </message>
    <message>
        <source>The publisher's files name two images of the newest release (%@): Quorvel doesn't guess which.</source>
        <translation>Die Dateien des Herausgebers nennen zwei Abbilder der neuesten Version (%@): Quorvel rät nicht, welches gemeint ist.</translation>
    </message>
    <message>
        <source>Release %@ is newer than the keys Quorvel knows for it, so it can't be checked. Update Quorvel, or download it yourself.</source>
        <translation>Version %@ ist neuer als die Schlüssel, die Quorvel dafür kennt, und kann deshalb nicht geprüft werden. Aktualisieren Sie Quorvel, oder laden Sie sie selbst herunter.</translation>
    </message>
    <message>
        <source>Quorvel's key file %@ is missing. Reinstall Quorvel.</source>
        <translation>Quorvels Schlüsseldatei %@ fehlt. Installieren Sie Quorvel neu.</translation>
    </message>
    <message>
        <source>Signed by its publisher</source>
        <translation>Vom Herausgeber signiert</translation>
    </message>
    <message>
        <source>The image is signed by its publisher</source>
        <translation>Das Abbild ist vom Herausgeber signiert</translation>
    </message>
    <message>
        <source>Checked against the list its publisher serves (not signed)</source>
        <translation>Mit der Liste geprüft, die der Herausgeber bereitstellt (nicht signiert)</translation>
    </message>
    <message>
        <source>The catalogue at %@:</source>
        <translation>Der Katalog unter %@:</translation>
    </message>
    <message>
        <source>The publisher's signature isn't beside the image, so nothing vouches for it. Quorvel may need an update.</source>
        <translation>Die Signatur des Herausgebers liegt nicht neben dem Abbild, also bürgt nichts dafür. Quorvel braucht vielleicht ein Update.</translation>
    </message>
    <message>
        <source>Quorvel reads a catalogue only from an https address, not %@.</source>
        <translation>Quorvel liest einen Katalog nur von einer https-Adresse, nicht von %@.</translation>
    </message>
    <message>
        <source>This address gives no catalogue Quorvel can read: Quorvel's own, Raspberry Pi's list or Fedora's releases.json.</source>
        <translation>Diese Adresse liefert keinen Katalog, den Quorvel lesen kann: Quorvels eigenen, die Liste von Raspberry Pi oder Fedoras releases.json.</translation>
    </message>
    <message>
        <source>This catalogue can't be used (%@).</source>
        <translation>Dieser Katalog ist nicht verwendbar (%@).</translation>
    </message>
    <message>
        <source>Checked against the list Raspberry Pi publishes</source>
        <translation>Mit der Liste geprüft, die Raspberry Pi veröffentlicht</translation>
    </message>
    <message>
        <source>Checked against the list %@ publishes</source>
        <translation>Mit der Liste geprüft, die %@ veröffentlicht</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked; its image is signed by %@. It has been ejected — you can unplug it.</source>
        <translation>Fertig! Der USB-Stick wurde geschrieben und geprüft; sein Abbild ist von %@ signiert. Er ist ausgeworfen — Sie können ihn abziehen.</translation>
    </message>
    <message>
        <source>The image isn't what its publisher signed: the download is damaged or was changed. The USB stick is incomplete now — write it again or erase it.</source>
        <translation>Das Abbild ist nicht das, was sein Herausgeber signiert hat: Der Download ist beschädigt oder wurde verändert. Der USB-Stick ist jetzt unvollständig — erneut schreiben oder löschen.</translation>
    </message>
    <message>
        <source>The list at %@ can't be read now: %@</source>
        <translation>Die Liste unter %@ kann gerade nicht gelesen werden: %@</translation>
    </message>
    <message>
        <source>The image is signed by %@.</source>
        <translation>Das Abbild ist von %@ signiert.</translation>
    </message>
    <message>
        <source>The image isn't what its publisher signed: the download is damaged or was changed. Download it again.</source>
        <translation>Das Abbild ist nicht das, was sein Herausgeber signiert hat: Der Download ist beschädigt oder wurde verändert. Laden Sie es erneut herunter.</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Choose an OS…</source>
        <translation>Betriebssystem wählen…</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quorvel's catalogue of systems can't be read. Reinstall Quorvel.</source>
        <translation>Quorvels Katalog der Systeme lässt sich nicht lesen. Installieren Sie Quorvel neu.</translation>
    </message>
    <message>
        <source>Choose an OS</source>
        <translation>Betriebssystem wählen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Operating systems</source>
        <translation>Betriebssysteme</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Catalogue of %@</source>
        <translation>Katalog vom %@</translation>
    </message>
    <message>
        <source>No system in the catalogue matches this search.</source>
        <translation>Kein System im Katalog passt zu dieser Suche.</translation>
    </message>
    <message>
        <source>Version %@, as of %@</source>
        <translation>Version %@, Stand %@</translation>
    </message>
    <message>
        <source>From %@</source>
        <translation>Von %@</translation>
    </message>
    <message>
        <source>Looking up the current release…</source>
        <translation>Aktuelle Version wird nachgeschlagen…</translation>
    </message>
    <message>
        <source>This isn't a web address.</source>
        <translation>Das ist keine Webadresse.</translation>
    </message>
    <message>
        <source>Quorvel takes a catalogue only from an address that starts with https://, so that nobody can change it on the way.</source>
        <translation>Quorvel nimmt einen Katalog nur von einer Adresse, die mit https:// beginnt, damit ihn unterwegs niemand verändern kann.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Catalogue address</source>
        <translation>Katalogadresse</translation>
    </message>
    <message>
        <source>A catalogue of your own, shown beside Quorvel's. Leave it empty for none.</source>
        <translation>Ein eigener Katalog, der neben dem von Quorvel erscheint. Leer lassen für keinen.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Starting the download…</source>
        <translation>Download wird gestartet…</translation>
    </message>
    <message>
        <source>%@, from Quorvel's catalogue.</source>
        <translation>%@, aus Quorvels Katalog.</translation>
    </message>
    <message>
        <source>The catalogue at %@</source>
        <translation>Der Katalog unter %@</translation>
    </message>
    <message>
        <source>Released %@</source>
        <translation>Erschienen am %@</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>Version %@</translation>
    </message>
    <message>
        <source>%@, from the list %@ publishes.</source>
        <translation>%@, aus der Liste, die %@ veröffentlicht.</translation>
    </message>
    <message>
        <source>%@, from the catalogue at %@.</source>
        <translation>%@, aus dem Katalog unter %@.</translation>
    </message>
    <message>
        <source>%@ to download</source>
        <translation>%@ zum Herunterladen</translation>
    </message>
    <message>
        <source>The --windows- options go with “write” and “answers”.</source>
        <translation>Die --windows-Optionen gehören zu „write“ und „answers“.</translation>
    </message>
    <message>
        <source>Usage: quorvel-cli COMMAND [OPTIONS]
Make a bootable USB stick from an ISO or disk image, from a terminal.

Commands:
  list                    the external disks that may be erased
  inspect IMAGE           what the image is and how it starts a computer
  check IMAGE             compare it with its publisher's checksum
  check IMAGE --sha256 HEX   ...or with this SHA-256
  check IMAGE --sums FILE    ...or with this checksum file
  write IMAGE DISK...     write it to one or more sticks, then check them
  restore DISK            make a stick a normal, empty USB stick again
  test DISK [--full]      test a stick for fake capacity and lost data
  download URL [FILE]     download an image and check it with its publisher's list
  cache [list|clear|remove NAME]   the downloaded images Quorvel keeps
  catalogue [SEARCH]      the operating systems Quorvel knows, and their current releases
  answers IMAGE           the answer file a Windows installer's stick gets with the
                          --windows- options (autounattend.xml, on standard output)

A DISK is a device (/dev/sdb), a link to one (/dev/disk/by-id/...) or a name from “list”.
An IMAGE may be an https:// address (or a metalink's): it is written while it
downloads, checked against its publisher's list, and kept for the next stick.
--mirror URL gives another address of the same image, tried if the first fails.
An IMAGE may also be a catalogue entry's id (“quorvel-cli catalogue”): its current
release, proven by its publisher's pinned key. --catalogue FILE or an https address:
another catalogue (Quorvel's form, Raspberry Pi's list or Fedora's releases.json).

write IMAGE DISK --persistence SIZE makes a stick of an Ubuntu or Debian live
system that keeps files and settings between starts, in SIZE (4G, 512M or
rest: the rest of the stick). It starts on UEFI PCs only.

Options:
  --yes        don't ask before erasing (for scripts)
  --big        allow big drives (over 300 GB)
  --no-sparse  write every byte of a disk image
  --windows-no-requirements       Windows 11 on PCs without TPM 2.0, Secure Boot or 4 GB of RAM
  --windows-local-account NAME    a local account, without a Microsoft account or a network
  --windows-no-privacy-questions  the privacy questions answered “no”
  --windows-this-region           this computer's region, language and keyboard
  --json       one JSON object per event
  --quiet      print only problems
  --help, --version

Exit status: 0 done, 1 failed, 2 usage, 3 refused by the disk rules,
4 not allowed or cancelled, 5 the image failed its check, 130 stopped by Ctrl+C.
</source>
        <translation>Aufruf: quorvel-cli BEFEHL [OPTIONEN]
Macht aus einem ISO- oder Disk-Abbild einen startfähigen USB-Stick, im Terminal.

Befehle:
  list                    die externen Laufwerke, die gelöscht werden dürfen
  inspect ABBILD          was das Abbild ist und wie es einen Computer startet
  check ABBILD            mit der Prüfsumme seines Herausgebers vergleichen
  check ABBILD --sha256 HEX  ...oder mit dieser SHA-256
  check ABBILD --sums DATEI  ...oder mit dieser Prüfsummendatei
  write ABBILD LAUFWERK...  auf einen oder mehrere Sticks schreiben, dann prüfen
  restore LAUFWERK        einen Stick wieder zu einem normalen, leeren USB-Stick machen
  test LAUFWERK [--full]  einen Stick auf gefälschte Größe und Datenverlust testen
  download URL [DATEI]    ein Abbild herunterladen und mit der Prüfsummenliste des Herausgebers prüfen
  cache [list|clear|remove NAME]   die heruntergeladenen Abbilder, die Quorvel behält
  catalogue [SUCHE]       die Betriebssysteme, die Quorvel kennt, und ihre aktuellen Versionen
  answers ABBILD          die Antwortdatei, die der Stick eines Windows-Installers mit den
                          --windows-Optionen bekommt (autounattend.xml, auf die Standardausgabe)

Ein LAUFWERK ist ein Gerät (/dev/sdb), ein Link darauf (/dev/disk/by-id/...) oder ein Name aus „list“.
Ein ABBILD kann eine https://-Adresse sein (oder die eines Metalinks): Es wird schon beim Herunterladen
geschrieben, mit der Prüfsummenliste seines Herausgebers geprüft und für den nächsten Stick behalten.
--mirror URL nennt eine weitere Adresse desselben Abbilds; sie wird versucht, wenn die erste scheitert.
Ein ABBILD kann auch die ID eines Katalogeintrags sein („quorvel-cli catalogue“): seine aktuelle
Version, bestätigt durch den festgelegten Schlüssel des Herausgebers. --catalogue DATEI oder eine https-Adresse:
ein anderer Katalog (in Quorvels Form, die Liste von Raspberry Pi oder Fedoras releases.json).

write ABBILD LAUFWERK --persistence GRÖSSE macht einen Stick mit einem Live-System
von Ubuntu oder Debian, der Dateien und Einstellungen zwischen den Starts behält,
in GRÖSSE (4G, 512M oder rest: der Rest des Sticks). Er startet nur auf UEFI-PCs.

Optionen:
  --yes        vor dem Löschen nicht fragen (für Skripte)
  --big        große Laufwerke (über 300 GB) erlauben
  --no-sparse  jedes Byte eines Disk-Abbilds schreiben
  --windows-no-requirements       Windows 11 auf PCs ohne TPM 2.0, Secure Boot oder 4 GB RAM
  --windows-local-account NAME    ein lokales Konto, ohne Microsoft-Konto und ohne Netzwerk
  --windows-no-privacy-questions  die Datenschutzfragen mit „Nein“ beantwortet
  --windows-this-region           Region, Sprache und Tastatur dieses Computers
  --json       ein JSON-Objekt je Ereignis
  --quiet      nur Probleme ausgeben
  --help, --version

Rückgabewert: 0 fertig, 1 fehlgeschlagen, 2 Aufruf falsch, 3 von den Laufwerksregeln abgelehnt,
4 nicht erlaubt oder abgebrochen, 5 das Abbild hat seine Prüfung nicht bestanden, 130 mit Strg+C gestoppt.
</translation>
    </message>
    <message>
        <source>This isn't a Windows installer: Setup reads no answer file from its stick.</source>
        <translation>Das ist kein Windows-Installer: Von seinem Stick liest kein Setup eine Antwortdatei.</translation>
    </message>
    <message>
        <source>Its system takes settings through cloud-init %@, from its boot volume.</source>
        <translation>Sein System übernimmt Einstellungen über cloud-init %@, von seinem Startvolume.</translation>
    </message>
    <message>
        <source>Its system takes settings through cloud-init %@, from a small volume of their own after it.</source>
        <translation>Sein System übernimmt Einstellungen über cloud-init %@, von einem kleinen eigenen Volume dahinter.</translation>
    </message>
    <message>
        <source>Its system takes settings through Raspberry Pi OS's first-start script.</source>
        <translation>Sein System übernimmt Einstellungen über das Erststart-Skript von Raspberry Pi OS.</translation>
    </message>
    <message>
        <source>Quorvel can't set up this system: its own files weren't found in the image.</source>
        <translation>Quorvel kann dieses System nicht einrichten: Seine eigenen Dateien wurden im Abbild nicht gefunden.</translation>
    </message>
    <message>
        <source>Quorvel can't set up this system: it has no cloud-init, and no other way Quorvel knows.</source>
        <translation>Quorvel kann dieses System nicht einrichten: Es hat kein cloud-init und keinen anderen Weg, den Quorvel kennt.</translation>
    </message>
    <message>
        <source>Quorvel can't set up this system: its cloud-init takes settings only from a cloud.</source>
        <translation>Quorvel kann dieses System nicht einrichten: Sein cloud-init übernimmt Einstellungen nur aus einer Cloud.</translation>
    </message>
</context>
</TS>

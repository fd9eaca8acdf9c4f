<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Quorvel</name>
    <message numerus="yes">
        <source>%d big drive(s) hidden so they can't be erased by mistake.</source>
        <translation>
            <numerusform>%n big drive hidden so it can't be erased by mistake.</numerusform>
            <numerusform>%n big drives hidden so they can't be erased by mistake.</numerusform>
        </translation>
    </message>
    <message>
        <source>Only USB sticks and other external disks are shown. Your Mac's own disk never is.</source>
        <comment>linux</comment>
        <translation>Only USB sticks and other external disks are shown. This computer's own disk never is.</translation>
    </message>
    <message>
        <source>Waiting for your Mac password…</source>
        <comment>linux</comment>
        <translation>Waiting for your password…</translation>
    </message>
    <message>
        <source>Quorvel needs your Mac password to write to “%@”.</source>
        <comment>linux</comment>
        <translation>Quorvel needs your password to write to “%@”.</translation>
    </message>
    <message>
        <source>macOS didn't allow writing to the USB stick.</source>
        <comment>linux</comment>
        <translation>The system didn't allow writing to the USB stick.</translation>
    </message>
    <message numerus="yes">
        <source>%d byte(s)</source>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The quick test takes about %d second(s).</source>
        <translation>
            <numerusform>The quick test takes about %n second.</numerusform>
            <numerusform>The quick test takes about %n seconds.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Testing every block takes about %d minute(s).</source>
        <translation>
            <numerusform>Testing every block takes about %n minute.</numerusform>
            <numerusform>Testing every block takes about %n minutes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %d minute(s) left</source>
        <translation>
            <numerusform>about %n minute left</numerusform>
            <numerusform>about %n minutes left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %d hour(s) left</source>
        <translation>
            <numerusform>about %n hour left</numerusform>
            <numerusform>about %n hours left</numerusform>
        </translation>
    </message>
</context>
</TS>

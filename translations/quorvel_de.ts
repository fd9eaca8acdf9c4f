<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Quorvel</name>
    <message>
        <source>The USB stick is gone.</source>
        <translation>Der USB-Stick ist nicht mehr da.</translation>
    </message>
    <message>
        <source>The USB stick changed. Nothing was written — pick it again.</source>
        <translation>Der USB-Stick hat sich verändert. Es wurde nichts geschrieben — wählen Sie ihn erneut.</translation>
    </message>
    <message>
        <source>Plug in a USB stick…</source>
        <translation>Stecken Sie einen USB-Stick ein …</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>Quorvel</name>
    <message>
        <source>The USB stick is gone.</source>
        <translation>لم تعد ذاكرة USB موجودة.</translation>
    </message>
    <message>
        <source>The USB stick changed. Nothing was written — pick it again.</source>
        <translation>تغيّرت ذاكرة USB. لم يُكتب شيء — اخترها مرة أخرى.</translation>
    </message>
    <message>
        <source>Plug in a USB stick…</source>
        <translation>أدخل ذاكرة USB…</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>Quorvel</name>
    <message numerus="yes">
        <source>%d big drive(s) hidden so they can't be erased by mistake.</source>
        <translation>
            <numerusform>%n قرص كبير مخفي كي لا يُمسح عن طريق الخطأ.</numerusform>
            <numerusform>قرص كبير واحد مخفي كي لا يُمسح عن طريق الخطأ.</numerusform>
            <numerusform>قرصان كبيران مخفيان كي لا يُمسحا عن طريق الخطأ.</numerusform>
            <numerusform>%n أقراص كبيرة مخفية كي لا تُمسح عن طريق الخطأ.</numerusform>
            <numerusform>%n قرصًا كبيرًا مخفيًا كي لا يُمسح عن طريق الخطأ.</numerusform>
            <numerusform>%n قرص كبير مخفي كي لا يُمسح عن طريق الخطأ.</numerusform>
        </translation>
    </message>
    <message>
        <source>Can't open the ISO file.</source>
        <translation>تعذّر فتح ملف ISO.</translation>
    </message>
    <message>
        <source>Can't read this file.</source>
        <translation>تعذّرت قراءة هذا الملف.</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>جارٍ الفحص…</translation>
    </message>
    <message>
        <source>Checking… %d%%</source>
        <translation>جارٍ الفحص… %d%%</translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation>إغلاق النافذة</translation>
    </message>
    <message>
        <source>For ARM computers</source>
        <translation>لأجهزة ARM</translation>
    </message>
    <message>
        <source>May not start from a USB stick (no USB boot record)</source>
        <translation>قد لا يقلع من ذاكرة USB (لا يوجد سجل إقلاع USB)</translation>
    </message>
    <message>
        <source>Not for Secure Boot PCs</source>
        <translation>غير مناسب لأجهزة الإقلاع الآمن</translation>
    </message>
    <message>
        <source>Older PCs only</source>
        <translation>للأجهزة القديمة فقط</translation>
    </message>
    <message>
        <source>This image isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will refuse to start from this stick unless Secure Boot is turned off in the PC's settings.</source>
        <translation>هذه الصورة غير موقّعة للإقلاع الآمن (Secure Boot). معظم حواسيب Windows تفعّل الإقلاع الآمن وسترفض الإقلاع من هذه الذاكرة ما لم يُعطَّل الإقلاع الآمن في إعدادات الحاسوب.</translation>
    </message>
    <message>
        <source>This image's boot loader isn't signed: Secure Boot PCs won't start it unless Secure Boot is turned off in the PC's settings.</source>
        <translation>مُحمِّل الإقلاع في هذه الصورة غير موقَّع: لن تُشغِّله الحواسيب التي فيها Secure Boot ما لم يُعطَّل Secure Boot في إعدادات الحاسوب.</translation>
    </message>
    <message>
        <source>This image only starts PCs with 32-bit UEFI, such as some small tablets. Most PCs won't start from it.</source>
        <translation>لا تُشغِّل هذه الصورة إلا الحواسيب ذات UEFI بـ 32 بت، مثل بعض الأجهزة اللوحية الصغيرة. معظم الحواسيب لن تُقلع منها.</translation>
    </message>
    <message>
        <source>This image is for ARM computers. It won't start a normal Intel/AMD PC.</source>
        <translation>هذه الصورة لحواسيب ARM. لن تُشغِّل حاسوباً عادياً بمعالج Intel/AMD.</translation>
    </message>
    <message>
        <source>Boot loader not signed for Secure Boot</source>
        <translation>مُحمِّل الإقلاع غير موقَّع لـ Secure Boot</translation>
    </message>
    <message>
        <source>This ISO's boot loader isn't signed: Secure Boot PCs won't start it ("Verification failed: (0x1A) Security Violation") unless Secure Boot is turned off in the PC's settings.</source>
        <translation>مُحمِّل الإقلاع في صورة ISO هذه غير موقَّع: لن تُشغِّله الحواسيب التي فيها Secure Boot («⁨Verification failed: (0x1A) Security Violation⁩») ما لم يُعطَّل Secure Boot في إعدادات الحاسوب.</translation>
    </message>
    <message>
        <source>BIOS</source>
        <translation>BIOS</translation>
    </message>
    <message>
        <source>UEFI (64-bit)</source>
        <translation>UEFI (64 بت)</translation>
    </message>
    <message>
        <source>UEFI (32-bit)</source>
        <translation>UEFI (32 بت)</translation>
    </message>
    <message>
        <source>ARM (64-bit UEFI)</source>
        <translation>⁨ARM⁩ (UEFI بـ 64 بت)</translation>
    </message>
    <message>
        <source>Starts: %@</source>
        <translation>يُقلع على: %@</translation>
    </message>
    <message>
        <source>32-bit UEFI only</source>
        <translation>UEFI 32 بت فقط</translation>
    </message>
    <message>
        <source>This ISO only starts PCs with 32-bit UEFI, such as some small tablets. Most PCs won't start from it.</source>
        <translation>لا تُشغِّل صورة ISO هذه إلا الحواسيب ذات UEFI بت 32، مثل بعض الأجهزة اللوحية الصغيرة. معظم الحواسيب لن تُقلع منها.</translation>
    </message>
    <message>
        <source>Only USB sticks and other external disks are shown. Your Mac's own disk never is.</source>
        <translation>تظهر ذواكر USB والأقراص الخارجية فقط، ولا يظهر قرص جهازك أبدًا.</translation>
    </message>
    <message>
        <source>Plug in a USB stick…</source>
        <translation>أدخل ذاكرة USB…</translation>
    </message>
    <message>
        <source>Quit Quorvel</source>
        <translation>إنهاء Quorvel</translation>
    </message>
    <message>
        <source>Quorvel is still writing</source>
        <translation>لا يزال Quorvel يكتب</translation>
    </message>
    <message>
        <source>Quorvel needs your Mac password to write to “%@”.</source>
        <translation>يحتاج Quorvel إلى كلمة المرور للكتابة على «%@».</translation>
    </message>
    <message>
        <source>Reading back failed at %lld MB.</source>
        <translation>فشلت إعادة القراءة عند %lld ميغابايت.</translation>
    </message>
    <message>
        <source>Reading the ISO file failed.</source>
        <translation>فشلت قراءة ملف ISO.</translation>
    </message>
    <message>
        <source>Ready to write</source>
        <translation>جاهز للكتابة</translation>
    </message>
    <message>
        <source>Show big drives too (300 GB and more)</source>
        <translation>أظهر الأقراص الكبيرة أيضًا (300 غيغابايت فأكثر)</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>إيقاف</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>جارٍ الإيقاف…</translation>
    </message>
    <message>
        <source>Stopped during the check. The USB stick is probably fine, but wasn't checked.</source>
        <translation>توقّف أثناء الفحص. ذاكرة USB سليمة على الأرجح، لكنها لم تُفحص.</translation>
    </message>
    <message>
        <source>Stopped. The USB stick is incomplete now — write it again or erase it.</source>
        <translation>توقّف. ذاكرة USB غير مكتملة الآن — اكتبها مجددًا أو امسحها.</translation>
    </message>
    <message>
        <source>The ISO file is bigger than the USB stick.</source>
        <translation>ملف ISO أكبر من ذاكرة USB.</translation>
    </message>
    <message>
        <source>The ISO file is empty.</source>
        <translation>ملف ISO فارغ.</translation>
    </message>
    <message>
        <source>The USB stick changed. Nothing was written — pick it again.</source>
        <translation>تغيّرت ذاكرة USB. لم يُكتب شيء — اخترها مرة أخرى.</translation>
    </message>
    <message>
        <source>The USB stick is gone.</source>
        <translation>لم تعد ذاكرة USB موجودة.</translation>
    </message>
    <message>
        <source>The check failed: what's on the USB stick is not the same as the ISO. The stick may be faulty.</source>
        <translation>فشل الفحص: محتوى ذاكرة USB لا يطابق ملف ISO. قد تكون الذاكرة معطوبة.</translation>
    </message>
    <message>
        <source>USB stick</source>
        <translation>ذاكرة USB</translation>
    </message>
    <message>
        <source>Wait until it's done, or press Stop first.</source>
        <translation>انتظر حتى ينتهي، أو اضغط «إيقاف» أولًا.</translation>
    </message>
    <message>
        <source>Windows 10/11 and Linux installers (Ubuntu, Mint, Fedora, Debian…)</source>
        <translation>مثبّتات Windows 10/11 وLinux (Ubuntu وMint وFedora وDebian…)</translation>
    </message>
    <message>
        <source>Windows installer · Ready to write</source>
        <translation>مثبّت Windows · جاهز للكتابة</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>الكتابة</translation>
    </message>
    <message>
        <source>Write to %d USB sticks</source>
        <translation>اكتب على %d ذاكرات USB</translation>
    </message>
    <message>
        <source>Write to USB stick</source>
        <translation>اكتب على ذاكرة USB</translation>
    </message>
    <message>
        <source>Writing failed at %lld MB (%@). Try another USB port or stick.</source>
        <translation>فشلت الكتابة عند %lld ميغابايت (%@). جرّب منفذ USB آخر أو ذاكرة أخرى.</translation>
    </message>
    <message>
        <source>macOS didn't allow writing to the USB stick.</source>
        <translation>لم يسمح macOS بالكتابة على ذاكرة USB.</translation>
    </message>
    <message>
        <source>The ISO file looks empty.</source>
        <translation>يبدو أن ملف ISO فارغ.</translation>
    </message>
    <message>
        <source>This ISO has a file over 4 GB that can't be split (%@).</source>
        <translation>يحتوي ملف ISO هذا على ملف يزيد عن 4 غيغابايت لا يمكن تقسيمه (%@).</translation>
    </message>
    <message>
        <source>This Windows ISO needs the splitter tool, which is missing from this copy of Quorvel.</source>
        <translation>يحتاج ملف ISO الخاص بـ Windows إلى أداة التقسيم، وهي غير موجودة في هذه النسخة من Quorvel.</translation>
    </message>
    <message>
        <source>Stopped. Nothing was written.</source>
        <translation>تم الإيقاف. لم تتم كتابة أي شيء.</translation>
    </message>
    <message>
        <source>Erasing the USB stick failed. Unplug it, plug it in again and retry.</source>
        <translation>فشل مسح ذاكرة USB. افصلها ثم أعد توصيلها وحاول مرة أخرى.</translation>
    </message>
    <message>
        <source>The USB stick didn't come back after erasing. Unplug it, plug it in again and retry.</source>
        <translation>لم تظهر ذاكرة USB مجددًا بعد المسح. افصلها ثم أعد توصيلها وحاول مرة أخرى.</translation>
    </message>
    <message>
        <source>Can't read %@ from the ISO.</source>
        <translation>تعذّرت قراءة %@ من ملف ISO.</translation>
    </message>
    <message>
        <source>Can't write %@ to the USB stick.</source>
        <translation>تعذّرت كتابة %@ على ذاكرة USB.</translation>
    </message>
    <message>
        <source>Writing failed (%@). Try another USB port or stick.</source>
        <translation>فشلت الكتابة (%@). جرّب منفذ USB آخر أو ذاكرة أخرى.</translation>
    </message>
    <message>
        <source>The check failed for %@. The stick may be faulty.</source>
        <translation>فشل التحقق من %@. قد تكون الذاكرة معطوبة.</translation>
    </message>
    <message>
        <source>Splitting the big Windows file failed.</source>
        <translation>فشل تقسيم ملف Windows الكبير.</translation>
    </message>
    <message>
        <source>The USB stick didn't come back for the check. Unplug it, plug it in again and retry.</source>
        <translation>لم تظهر ذاكرة USB مجددًا للتحقق. افصلها ثم أعد توصيلها وحاول مرة أخرى.</translation>
    </message>
    <message>
        <source>This USB stick is too small</source>
        <translation>ذاكرة USB هذه صغيرة جدًا</translation>
    </message>
    <message>
        <source>The ISO needs %@, but the USB stick has %@.</source>
        <translation>يحتاج ملف ISO إلى %@، لكن سعة ذاكرة USB هي %@.</translation>
    </message>
    <message>
        <source>Erase “%@” (%@)?</source>
        <translation>هل تريد مسح «%@» (%@)؟</translation>
    </message>
    <message>
        <source>Everything on this disk will be deleted and replaced with %@. This can't be undone.</source>
        <translation>سيُحذف كل ما على هذا القرص ويُستبدل بـ %@. لا يمكن التراجع عن ذلك.</translation>
    </message>
    <message>
        <source>On it now:</source>
        <translation>عليه الآن:</translation>
    </message>
    <message>
        <source>This is a big drive, not a normal USB stick. Make sure it's the right one.</source>
        <translation>هذا قرص كبير وليس ذاكرة USB عادية. تأكد من أنه القرص الصحيح.</translation>
    </message>
    <message>
        <source>This ISO only starts older PCs (or PCs set to "Legacy" start). New PCs may not start from it.</source>
        <translation>لا يُشغّل ملف ISO هذا إلا الحواسيب القديمة (أو المضبوطة على الإقلاع «Legacy»). قد لا تُقلع منه الحواسيب الحديثة.</translation>
    </message>
    <message>
        <source>This ISO is for ARM computers. It won't start a normal Intel/AMD PC.</source>
        <translation>ملف ISO هذا مخصص لحواسيب ARM. لن يُشغّل حاسوبًا عاديًا بمعالج Intel/AMD.</translation>
    </message>
    <message>
        <source>This ISO isn't signed for Secure Boot. Most Windows PCs have Secure Boot on and will refuse to start from this stick ("Selected boot image did not authenticate") unless Secure Boot is turned off in the PC's settings.</source>
        <translation>ملف ISO هذا غير موقّع للإقلاع الآمن (Secure Boot). معظم حواسيب Windows تفعّل الإقلاع الآمن وسترفض الإقلاع من هذه الذاكرة («⁨Selected boot image did not authenticate⁩») ما لم يُعطَّل الإقلاع الآمن في إعدادات الحاسوب.</translation>
    </message>
    <message>
        <source>Note: this ISO has no USB boot record, so the stick may not start a computer.</source>
        <translation>ملاحظة: لا يحتوي ملف ISO هذا على سجل إقلاع USB، لذا قد لا تُشغّل الذاكرة الحاسوب.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Erase and Write</source>
        <translation>مسح وكتابة</translation>
    </message>
    <message>
        <source>Opening the ISO…</source>
        <translation>جارٍ فتح ملف ISO…</translation>
    </message>
    <message>
        <source>Waiting for your Mac password…</source>
        <translation>في انتظار كلمة المرور…</translation>
    </message>
    <message>
        <source>Erasing the USB stick…</source>
        <translation>جارٍ مسح ذاكرة USB…</translation>
    </message>
    <message>
        <source>Checking the USB stick… %d%%</source>
        <translation>جارٍ التحقق من ذاكرة USB… %d%%</translation>
    </message>
    <message>
        <source>Writing… %d%% (%@ of %@, %@)</source>
        <translation>جارٍ الكتابة… %d%% (%@ من %@، %@)</translation>
    </message>
    <message>
        <source>Something went wrong. Nothing more was written.</source>
        <translation>حدث خطأ ما. لم تُكتب أي بيانات أخرى.</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked. It has been ejected — you can unplug it.</source>
        <translation>تم! كُتبت ذاكرة USB وتم التحقق منها. لقد أُخرجت — يمكنك فصلها الآن.</translation>
    </message>
    <message>
        <source>Only USB sticks and other external disks are shown. Your Mac's own disk never is.</source>
        <comment>linux</comment>
        <translation>تظهر ذواكر USB والأقراص الخارجية فقط، ولا يظهر قرص هذا الحاسوب أبدًا.</translation>
    </message>
    <message>
        <source>Waiting for your Mac password…</source>
        <comment>linux</comment>
        <translation>في انتظار كلمة المرور…</translation>
    </message>
    <message>
        <source>Quorvel needs your Mac password to write to “%@”.</source>
        <comment>linux</comment>
        <translation>يحتاج Quorvel إلى كلمة المرور للكتابة على «%@».</translation>
    </message>
    <message>
        <source>macOS didn't allow writing to the USB stick.</source>
        <comment>linux</comment>
        <translation>لم يسمح النظام بالكتابة على ذاكرة USB.</translation>
    </message>
    <message>
        <source>You aren't allowed to write USB sticks on this computer. Ask its administrator.</source>
        <translation>غير مسموح لك بالكتابة على ذواكر USB في هذا الحاسوب. اسأل مسؤول النظام.</translation>
    </message>
    <message>
        <source>Quorvel couldn't ask for your password: no authentication agent is running. Start Quorvel from your desktop session.</source>
        <translation>تعذّر على Quorvel طلب كلمة المرور: لا يعمل أي وكيل مصادقة. شغّل Quorvel من جلسة سطح المكتب.</translation>
    </message>
    <message>
        <source>Quorvel couldn't ask for your password: its polkit policy isn't installed. Install Quorvel under /usr.</source>
        <translation>تعذّر على Quorvel طلب كلمة المرور: سياسة polkit الخاصة به غير مثبتة. ثبّت Quorvel تحت ‎/usr.</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>تحرير</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>نسخ</translation>
    </message>
    <message>
        <source>Looking for USB sticks…</source>
        <translation>جارٍ البحث عن ذاكرات USB…</translation>
    </message>
    <message>
        <source>Preparing the USB stick…</source>
        <translation>جارٍ تجهيز ذاكرة USB…</translation>
    </message>
    <message>
        <source>Another write to this USB stick is in progress.</source>
        <translation>تجري كتابة أخرى على ذاكرة USB هذه الآن.</translation>
    </message>
    <message>
        <source>The ISO holds “%@”, a name a FAT32 stick can't hold.</source>
        <translation>ملف ISO يحتوي على «%@»، وهو اسم لا تستطيع ذاكرة FAT32 حمله.</translation>
    </message>
    <message>
        <source>The USB stick was removed.</source>
        <translation>تمت إزالة ذاكرة USB.</translation>
    </message>
    <message>
        <source>The USB stick didn't answer.</source>
        <translation>لم تستجب ذاكرة USB.</translation>
    </message>
    <message>
        <source>Written by its block map: %@ of %@.</source>
        <translation>كُتبت حسب خريطة كتلها: %@ من %@.</translation>
    </message>
    <message>
        <source>Zero KB</source>
        <translation>0 كيلوبايت</translation>
    </message>
    <message numerus="yes">
        <source>%d byte(s)</source>
        <translation>
            <numerusform>%n بايت</numerusform>
            <numerusform>بايت واحد</numerusform>
            <numerusform>بايتان</numerusform>
            <numerusform>%n بايتات</numerusform>
            <numerusform>%n بايتًا</numerusform>
            <numerusform>%n بايت</numerusform>
        </translation>
    </message>
    <message>
        <source>Quorvel couldn't ask for your password: polkit isn't running on this computer. Install or start polkit, then try again.</source>
        <translation>تعذّر على Quorvel طلب كلمة المرور: لا تعمل خدمة polkit على هذا الحاسوب. ثبّت polkit أو شغّلها، ثم أعد المحاولة.</translation>
    </message>
    <message>
        <source>%@/s</source>
        <translation>%@ في الثانية</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>كيلوبايت</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>ميغابايت</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>غيغابايت</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>تيرابايت</translation>
    </message>
    <message>
        <source>PB</source>
        <translation>بيتابايت</translation>
    </message>
    <message>
        <source>EB</source>
        <translation>إكسابايت</translation>
    </message>
    <message>
        <source>Writing failed</source>
        <translation>فشلت الكتابة</translation>
    </message>
    <message>
        <source>USB stick ready</source>
        <translation>ذاكرة USB جاهزة</translation>
    </message>
    <message>
        <source>Writing a USB stick</source>
        <translation>كتابة ذاكرة USB</translation>
    </message>
    <message>
        <source>less than a minute left</source>
        <translation>يتبقى أقل من دقيقة</translation>
    </message>
    <message numerus="yes">
        <source>about %d minute(s) left</source>
        <translation>
            <numerusform>يتبقى نحو %n دقيقة</numerusform>
            <numerusform>يتبقى نحو دقيقة واحدة</numerusform>
            <numerusform>يتبقى نحو دقيقتين</numerusform>
            <numerusform>يتبقى نحو %n دقائق</numerusform>
            <numerusform>يتبقى نحو %n دقيقة</numerusform>
            <numerusform>يتبقى نحو %n دقيقة</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %d hour(s) left</source>
        <translation>
            <numerusform>يتبقى نحو %n ساعة</numerusform>
            <numerusform>يتبقى نحو ساعة واحدة</numerusform>
            <numerusform>يتبقى نحو ساعتين</numerusform>
            <numerusform>يتبقى نحو %n ساعات</numerusform>
            <numerusform>يتبقى نحو %n ساعة</numerusform>
            <numerusform>يتبقى نحو %n ساعة</numerusform>
        </translation>
    </message>
    <message>
        <source>Restore USB Stick…</source>
        <translation>استعادة ذاكرة USB…</translation>
    </message>
    <message>
        <source>Erase “%@” (%@) and make it a normal USB stick?</source>
        <translation>هل تريد مسح «%@» (%@) وجعلها ذاكرة USB عادية من جديد؟</translation>
    </message>
    <message>
        <source>Everything on it will be deleted. It will hold one empty %@ volume named “%@”, over its whole size. This can't be undone.</source>
        <translation>سيُحذف كل ما عليها، وستحمل وحدة تخزين %@ واحدة فارغة باسم «%@» بكامل سعتها. لا يمكن التراجع عن ذلك.</translation>
    </message>
    <message>
        <source>Erase and Restore</source>
        <translation>مسح واستعادة</translation>
    </message>
    <message>
        <source>Done! The USB stick is ready to use.</source>
        <translation>تم! ذاكرة USB جاهزة للاستخدام.</translation>
    </message>
    <message>
        <source>The USB stick is in use. Close the files open on it, then try again.</source>
        <translation>ذاكرة USB قيد الاستخدام. أغلق الملفات المفتوحة عليها، ثم أعد المحاولة.</translation>
    </message>
    <message>
        <source>The USB stick is write-protected. Slide its lock switch, or use another stick.</source>
        <translation>ذاكرة USB محمية من الكتابة. حرّك مفتاح القفل فيها، أو استخدم ذاكرة أخرى.</translation>
    </message>
    <message>
        <source>This stick is fake: it holds only about %@ of the %@ it claims. Don't use it for anything.</source>
        <translation>هذه الذاكرة مزيّفة: لا تتسع إلا لنحو %@ من أصل %@ تدّعيها. لا تستخدمها لأي شيء.</translation>
    </message>
    <message>
        <source>This stick loses data at around %@. It's failing.</source>
        <translation>هذه الذاكرة تفقد البيانات عند نحو %@. إنها تتعطّل.</translation>
    </message>
    <message>
        <source>The stick passed this test. Try writing again; if it fails again, try another USB port or cable.</source>
        <translation>اجتازت الذاكرة هذا الاختبار. أعد الكتابة؛ وإن فشلت مرة أخرى فجرّب منفذ USB آخر أو كبلًا آخر.</translation>
    </message>
    <message>
        <source>Test USB Stick…</source>
        <translation>اختبار ذاكرة USB…</translation>
    </message>
    <message>
        <source>Test “%@” (%@)?</source>
        <translation>هل تريد اختبار «%@» (%@)؟</translation>
    </message>
    <message>
        <source>Erase and Test</source>
        <translation>مسح واختبار</translation>
    </message>
    <message>
        <source>Testing the USB stick… %d%%</source>
        <translation>اختبار ذاكرة USB… %d%%</translation>
    </message>
    <message>
        <source>USB stick tested</source>
        <translation>اختُبرت ذاكرة USB</translation>
    </message>
    <message>
        <source>Disk image</source>
        <translation>صورة قرص</translation>
    </message>
    <message>
        <source>Compressed disk image (%@)</source>
        <translation>صورة قرص مضغوطة (%@)</translation>
    </message>
    <message>
        <source>For Raspberry Pi</source>
        <translation>لأجهزة Raspberry Pi</translation>
    </message>
    <message>
        <source>Starts on UEFI and older PCs</source>
        <translation>تُشغّل أجهزة UEFI والأجهزة القديمة</translation>
    </message>
    <message>
        <source>Starts on UEFI PCs</source>
        <translation>تُشغّل أجهزة UEFI</translation>
    </message>
    <message>
        <source>Starts on older PCs</source>
        <translation>تُشغّل الأجهزة القديمة</translation>
    </message>
    <message>
        <source>No partition table</source>
        <translation>بلا جدول أقسام</translation>
    </message>
    <message>
        <source>%@ compressed</source>
        <translation>%@ مضغوطة</translation>
    </message>
    <message>
        <source>Disk images (%@)</source>
        <translation>صور الأقراص (%@)</translation>
    </message>
    <message>
        <source>All files (%@)</source>
        <translation>كل الملفات (%@)</translation>
    </message>
    <message>
        <source>The image needs %@, but the USB stick has %@.</source>
        <translation>تحتاج الصورة إلى %@، لكن سعة ذاكرة USB هي %@.</translation>
    </message>
    <message>
        <source>Note: this image has no partition table, so the stick may not start a computer.</source>
        <translation>ملاحظة: لا تحتوي هذه الصورة على جدول أقسام، لذا قد لا تُشغّل الذاكرة الحاسوب.</translation>
    </message>
    <message>
        <source>The image is damaged (%@).</source>
        <translation>الصورة معطوبة (%@).</translation>
    </message>
    <message>
        <source>This zip file holds more than one image (%@). Unpack it and choose one.</source>
        <translation>يحتوي ملف zip هذا على أكثر من صورة (%@). فُكّ ضغطه واختر واحدة منها.</translation>
    </message>
    <message>
        <source>This zip file holds no disk image.</source>
        <translation>لا يحتوي ملف zip هذا على صورة قرص.</translation>
    </message>
    <message>
        <source>Can't open the image file.</source>
        <translation>تعذّر فتح ملف الصورة.</translation>
    </message>
    <message>
        <source>Reading the image file failed.</source>
        <translation>فشلت قراءة ملف الصورة.</translation>
    </message>
    <message>
        <source>The image file is empty.</source>
        <translation>ملف الصورة فارغ.</translation>
    </message>
    <message>
        <source>The image is bigger than the USB stick.</source>
        <translation>الصورة أكبر من ذاكرة USB.</translation>
    </message>
    <message>
        <source>The check failed: what's on the USB stick is not the same as the image. The stick may be faulty.</source>
        <translation>فشل الفحص: محتوى ذاكرة USB لا يطابق الصورة. قد تكون الذاكرة معطوبة.</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>لصق</translation>
    </message>
    <message>
        <source>Doesn't match the pasted checksum</source>
        <translation>لا يطابق المجموع الاختباري الملصق</translation>
    </message>
    <message>
        <source>Doesn't match the given checksum</source>
        <translation>لا يطابق المجموع الاختباري المُعطى</translation>
    </message>
    <message>
        <source>The given checksum is checked while writing</source>
        <translation>يُتحقق من المجموع الاختباري المُعطى أثناء الكتابة</translation>
    </message>
    <message>
        <source>Matches the given checksum</source>
        <translation>يطابق المجموع الاختباري المُعطى</translation>
    </message>
    <message>
        <source>Matches the pasted checksum</source>
        <translation>يطابق المجموع الاختباري الملصق</translation>
    </message>
    <message>
        <source>Matches %@, signed by %@</source>
        <translation>يطابق %@، بتوقيع %@</translation>
    </message>
    <message>
        <source>Matches %@, signed by %@ (the key has expired)</source>
        <translation>يطابق %@، بتوقيع %@ (انتهت صلاحية المفتاح)</translation>
    </message>
    <message>
        <source>Matches %@ (signed by a key this computer doesn't have)</source>
        <translation>يطابق %@ (بتوقيع مفتاح غير موجود على هذا الحاسوب)</translation>
    </message>
    <message>
        <source>Matches %@ (not signed)</source>
        <translation>يطابق %@ (غير موقّع)</translation>
    </message>
    <message>
        <source>Checking against the pasted checksum… %d%%</source>
        <translation>جارٍ المقارنة بالمجموع الاختباري الملصق… %d%%</translation>
    </message>
    <message>
        <source>Checking against %@… %d%%</source>
        <translation>جارٍ المقارنة بـ %@… %d%%</translation>
    </message>
    <message>
        <source>The clipboard holds no SHA-256 or SHA-512 checksum.</source>
        <translation>لا تحتوي الحافظة على مجموع اختباري SHA-256 أو SHA-512.</translation>
    </message>
    <message>
        <source>%@ has a bad signature: it was changed after it was signed. Download the image and its checksum file again.</source>
        <translation>توقيع %@ غير صالح: تغيّر الملف بعد توقيعه. نزّل الصورة وملف مجموعها الاختباري من جديد.</translation>
    </message>
    <message>
        <source>This image doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.</source>
        <translation>لا تطابق هذه الصورة المجموع الاختباري لناشرها: التنزيل معطوب أو تغيّر. نزّلها من جديد.</translation>
    </message>
    <message>
        <source>This ISO doesn't match its publisher's checksum: the download is damaged or was changed. Download it again.</source>
        <translation>لا يطابق ملف ISO هذا المجموع الاختباري لناشره: التنزيل معطوب أو تغيّر. نزّله من جديد.</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked; it matches %@ (signed by %@). It has been ejected — you can unplug it.</source>
        <translation>تم! كُتبت ذاكرة USB وتم التحقق منها؛ وهي تطابق %@ (بتوقيع %@). لقد أُخرجت — يمكنك فصلها الآن.</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked; it matches %@. It has been ejected — you can unplug it.</source>
        <translation>تم! كُتبت ذاكرة USB وتم التحقق منها؛ وهي تطابق %@. لقد أُخرجت — يمكنك فصلها الآن.</translation>
    </message>
    <message>
        <source>The ISO file changed while it was written.</source>
        <translation>تغيّر ملف ISO أثناء كتابته.</translation>
    </message>
    <message>
        <source>The image file changed while it was written.</source>
        <translation>تغيّر ملف الصورة أثناء كتابته.</translation>
    </message>
    <message>
        <source>%@ is signed with a revoked key</source>
        <translation>%@ موقّع بمفتاح مُلغى</translation>
    </message>
    <message>
        <source>%@ is signed with a key its owner has revoked, so it can't vouch for this image. Download the image and its checksum file again from the publisher.</source>
        <translation>%@ موقّع بمفتاح ألغاه صاحبه، لذا لا يمكنه أن يضمن هذه الصورة. نزّل الصورة وملف المجموع الاختباري من الناشر مرة أخرى.</translation>
    </message>
    <message>
        <source>%@ has a bad signature</source>
        <translation>توقيع %@ غير صالح</translation>
    </message>
    <message>
        <source>Doesn't match %@</source>
        <translation>لا يطابق %@</translation>
    </message>
    <message>
        <source>%@ lists two different checksums for this image</source>
        <translation>يذكر %@ مجموعتين اختباريتين مختلفتين لهذه الصورة</translation>
    </message>
    <message>
        <source>The pasted checksum is checked while writing</source>
        <translation>يُتحقَّق من المجموع الاختباري الملصق أثناء الكتابة</translation>
    </message>
    <message>
        <source>%@ is checked while writing</source>
        <translation>يُتحقَّق من %@ أثناء الكتابة</translation>
    </message>
    <message>
        <source>%@ lists two different checksums for this image, so it can't say whether the download is intact. Download the image and its checksum file again.</source>
        <translation>يذكر %@ مجموعتين اختباريتين مختلفتين لهذه الصورة، فلا يمكنه أن يؤكد سلامة التنزيل. نزّل الصورة وملف مجموعها الاختباري مرة أخرى.</translation>
    </message>
    <message>
        <source>The image is on this USB stick. Copy it somewhere else first.</source>
        <translation>الصورة موجودة على ذاكرة USB هذه. انسخها إلى مكان آخر أولاً.</translation>
    </message>
    <message>
        <source>The image doesn't match its checksum: the download is damaged or was changed. Download it again.</source>
        <translation>الصورة لا تطابق مجموعها الاختباري: التنزيل تالف أو تم تغييره. نزّلها مرة أخرى.</translation>
    </message>
    <message>
        <source>Quorvel couldn't reserve the USB stick for this job (%@). Try again.</source>
        <translation>تعذّر على Quorvel حجز ذاكرة USB لهذه المهمة (%@). حاول مرة أخرى.</translation>
    </message>
    <message>
        <source>Quorvel can't write %@ archives. Unpack the image first.</source>
        <translation>لا يستطيع Quorvel كتابة أرشيفات %@. فُكّ ضغط الصورة أولاً.</translation>
    </message>
    <message>
        <source>Quorvel can't write images compressed with %@. Unpack the image first.</source>
        <translation>لا يستطيع Quorvel كتابة صور مضغوطة بصيغة %@. فُكّ ضغط الصورة أولاً.</translation>
    </message>
    <message>
        <source>The zip is password-protected. Unpack the image first.</source>
        <translation>ملف zip محمي بكلمة مرور. فُكّ ضغط الصورة أولاً.</translation>
    </message>
    <message>
        <source>This is a Linux kernel, not a disk image. It belongs in a boot loader's folder, not on a USB stick of its own.</source>
        <translation>هذه نواة لينكس وليست صورة قرص. مكانها مجلد مُحمِّل الإقلاع، لا ذاكرة USB وحدها.</translation>
    </message>
    <message>
        <source>This is an EFI program, not a disk image. It belongs on an EFI partition, in its EFI folder.</source>
        <translation>هذا برنامج EFI وليس صورة قرص. مكانه قسم EFI، داخل مجلد EFI فيه.</translation>
    </message>
    <message>
        <source>The image is compressed twice: it holds a file compressed with %@. Unpack it first, then choose the image.</source>
        <translation>الصورة مضغوطة مرتين: تحوي ملفاً مضغوطاً بـ %@. فُكّ ضغطها أولاً، ثم اختر الصورة.</translation>
    </message>
    <message>
        <source>This stick is very slow: it writes only %@ a second. Writing an image on it will take a long time.</source>
        <translation>هذه الذاكرة بطيئة جدًا: تكتب %@ فقط في الثانية. ستستغرق كتابة صورة عليها وقتًا طويلاً.</translation>
    </message>
    <message>
        <source>The stick passed this test.</source>
        <translation>اجتازت الذاكرة هذا الاختبار.</translation>
    </message>
    <message>
        <source>The test writes over parts of the stick, which holds no good copy of the image now anyway.</source>
        <translation>يكتب الاختبار فوق أجزاء من الذاكرة، وهي لا تحمل الآن نسخة سليمة من الصورة على أي حال.</translation>
    </message>
    <message>
        <source>The test writes over parts of the stick: what's on it now will be lost.</source>
        <translation>يكتب الاختبار فوق أجزاء من الذاكرة: سيضيع ما عليها الآن.</translation>
    </message>
    <message numerus="yes">
        <source>The quick test takes about %d second(s).</source>
        <translation>
            <numerusform>يستغرق الاختبار السريع نحو %n ثانية.</numerusform>
            <numerusform>يستغرق الاختبار السريع نحو ثانية واحدة.</numerusform>
            <numerusform>يستغرق الاختبار السريع نحو ثانيتين.</numerusform>
            <numerusform>يستغرق الاختبار السريع نحو %n ثوانٍ.</numerusform>
            <numerusform>يستغرق الاختبار السريع نحو %n ثانيةً.</numerusform>
            <numerusform>يستغرق الاختبار السريع نحو %n ثانية.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Testing every block takes about %d minute(s).</source>
        <translation>
            <numerusform>يستغرق اختبار كل كتلة نحو %n دقيقة.</numerusform>
            <numerusform>يستغرق اختبار كل كتلة نحو دقيقة واحدة.</numerusform>
            <numerusform>يستغرق اختبار كل كتلة نحو دقيقتين.</numerusform>
            <numerusform>يستغرق اختبار كل كتلة نحو %n دقائق.</numerusform>
            <numerusform>يستغرق اختبار كل كتلة نحو %n دقيقةً.</numerusform>
            <numerusform>يستغرق اختبار كل كتلة نحو %n دقيقة.</numerusform>
        </translation>
    </message>
    <message>
        <source>A stick that passes is left empty, as Restore leaves it.</source>
        <translation>تُترك الذاكرة التي تجتاز الاختبار فارغة، كما تتركها الاستعادة.</translation>
    </message>
    <message>
        <source>Test Every Block</source>
        <translation>اختبار كل كتلة</translation>
    </message>
    <message>
        <source>This stick loses data in several places, the first at around %@: only %@ of its %@ held what was written. It's failing.</source>
        <translation>تفقد هذه الذاكرة البيانات في عدة مواضع، أولها عند نحو %@: لم يحتفظ إلا %@ من سعتها البالغة %@ بما كُتب. إنها تتعطل.</translation>
    </message>
    <message>
        <source>Restoring failed</source>
        <translation>فشلت الاستعادة</translation>
    </message>
    <message>
        <source>Restoring a USB stick</source>
        <translation>استعادة ذاكرة USB</translation>
    </message>
    <message>
        <source>Testing a USB stick</source>
        <translation>اختبار ذاكرة USB</translation>
    </message>
    <message>
        <source>Make a bootable USB stick from an ISO or disk image.</source>
        <translation>أنشئ ذاكرة USB قابلة للإقلاع من ملف ISO أو صورة قرص.</translation>
    </message>
    <message>
        <source>Drop an image here</source>
        <translation>أفلت صورة القرص هنا</translation>
    </message>
    <message>
        <source>Choose Image…</source>
        <translation>اختر صورة…</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>الصورة</translation>
    </message>
    <message>
        <source>Choose an image</source>
        <translation>اختر صورة</translation>
    </message>
    <message>
        <source>Quorvel can't read which Windows this ISO installs, so it can't answer Setup's questions. Write it without the options.</source>
        <translation>لا يستطيع Quorvel معرفة إصدار Windows الذي يثبّته ملف ISO هذا، لذا لا يمكنه الإجابة عن أسئلة الإعداد. اكتبه دون الخيارات.</translation>
    </message>
    <message>
        <source>These options are for Windows 11; this ISO installs an older Windows. Write it without them.</source>
        <translation>هذه الخيارات لنظام Windows 11، وملف ISO هذا يثبّت إصدارًا أقدم من Windows. اكتبه دونها.</translation>
    </message>
    <message>
        <source>Setup's questions can't be answered for this ISO's kind of PC. Write it without the options.</source>
        <translation>لا يمكن الإجابة عن أسئلة الإعداد لنوع الحاسوب الذي صُنع له ملف ISO هذا. اكتبه دون الخيارات.</translation>
    </message>
    <message>
        <source>Adding Setup's answers to the USB stick failed. Unplug it, plug it in again and retry.</source>
        <translation>فشلت إضافة إجابات الإعداد إلى ذاكرة USB. انزعها ثم أعد توصيلها وحاول مجددًا.</translation>
    </message>
    <message>
        <source>Windows Setup options</source>
        <translation>خيارات إعداد Windows</translation>
    </message>
    <message>
        <source>Quorvel can answer some of Windows Setup's questions for you. The rest of the stick stays as Microsoft made it.</source>
        <translation>يستطيع Quorvel الإجابة عن بعض أسئلة إعداد Windows نيابةً عنك. يبقى باقي الذاكرة كما صنعته Microsoft.</translation>
    </message>
    <message>
        <source>Install on PCs without TPM 2.0, Secure Boot or 4 GB of RAM</source>
        <translation>التثبيت على حواسيب بلا TPM 2.0 أو Secure Boot أو ذاكرة 4 غيغابايت</translation>
    </message>
    <message>
        <source>Windows 11 Setup refuses such PCs otherwise.</source>
        <translation>وإلا فإن إعداد Windows 11 يرفض هذه الحواسيب.</translation>
    </message>
    <message>
        <source>Allow a local account without a Microsoft account or network</source>
        <translation>السماح بحساب محلي دون حساب Microsoft أو شبكة</translation>
    </message>
    <message>
        <source>A password you type here is kept on the stick; leave it empty to set one later in Windows.</source>
        <translation>كلمة المرور التي تكتبها هنا تُحفظ على الذاكرة؛ اتركها فارغة لتعيّنها لاحقًا في Windows.</translation>
    </message>
    <message>
        <source>Type a name for the local account.</source>
        <translation>اكتب اسمًا للحساب المحلي.</translation>
    </message>
    <message>
        <source>Windows takes account names of up to 20 characters. Choose a shorter name.</source>
        <translation>يقبل Windows أسماء حسابات حتى 20 حرفًا. اختر اسمًا أقصر.</translation>
    </message>
    <message>
        <source>Windows keeps the name “%@” for itself. Choose another name.</source>
        <translation>يحتفظ Windows بالاسم «%@» لنفسه. اختر اسمًا آخر.</translation>
    </message>
    <message>
        <source>Windows doesn't take these characters in an account name: %@</source>
        <translation>لا يقبل Windows هذه الأحرف في اسم الحساب: %@</translation>
    </message>
    <message>
        <source>An account name needs a letter or a digit.</source>
        <translation>يحتاج اسم الحساب إلى حرف أو رقم.</translation>
    </message>
    <message>
        <source>Account name:</source>
        <translation>اسم الحساب:</translation>
    </message>
    <message>
        <source>Password (optional):</source>
        <translation>كلمة المرور (اختيارية):</translation>
    </message>
    <message>
        <source>Skip the privacy questions</source>
        <translation>تخطّي أسئلة الخصوصية</translation>
    </message>
    <message>
        <source>Setup turns the optional data sharing off without asking.</source>
        <translation>يوقف الإعداد مشاركة البيانات الاختيارية دون أن يسأل.</translation>
    </message>
    <message>
        <source>Use this computer's region, language and keyboard</source>
        <translation>استخدام منطقة هذا الحاسوب ولغته ولوحة مفاتيحه</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>متابعة</translation>
    </message>
    <message>
        <source>Windows Setup will answer the questions you chose by itself.</source>
        <translation>سيجيب إعداد Windows عن الأسئلة التي اخترتها بنفسه.</translation>
    </message>
    <message>
        <source>Windows installer</source>
        <translation>مثبّت Windows</translation>
    </message>
    <message>
        <source>Writing… %d%% of the file read (%@ written, %@)</source>
        <translation>جارٍ الكتابة… قُرئ %d%% من الملف (كُتب %@، %@)</translation>
    </message>
    <message>
        <source>The image doesn't match its block map at %lld MB. Download the image and its .bmap file again.</source>
        <translation>لا تطابق الصورة خريطة كتلها عند %lld ميغابايت. نزّل الصورة وملف ‎.bmap‎ الخاص بها من جديد.</translation>
    </message>
    <message>
        <source>Unknown option %@. See “quorvel-cli --help”.</source>
        <translation>خيار غير معروف %@. راجع «quorvel-cli --help».</translation>
    </message>
    <message>
        <source>Unknown command %@. See “quorvel-cli --help”.</source>
        <translation>أمر غير معروف %@. راجع «quorvel-cli --help».</translation>
    </message>
    <message>
        <source>%@ needs a value.</source>
        <translation>%@ يحتاج إلى قيمة.</translation>
    </message>
    <message>
        <source>Unexpected %@. See “quorvel-cli --help”.</source>
        <translation>%@ غير متوقع. راجع «quorvel-cli --help».</translation>
    </message>
    <message>
        <source>Name one image. See “quorvel-cli --help”.</source>
        <translation>سمِّ صورة واحدة. راجع «quorvel-cli --help».</translation>
    </message>
    <message>
        <source>Name an image and at least one disk. See “quorvel-cli --help”.</source>
        <translation>سمِّ صورة وقرصًا واحدًا على الأقل. راجع «quorvel-cli --help».</translation>
    </message>
    <message>
        <source>A disk is named twice.</source>
        <translation>سُمّي قرص مرتين.</translation>
    </message>
    <message>
        <source>Name one disk. See “quorvel-cli --help”.</source>
        <translation>سمِّ قرصًا واحدًا. راجع «quorvel-cli --help».</translation>
    </message>
    <message>
        <source>
For tests only: --disk-tool PATH and --authopen PATH run those programs instead
of Quorvel's own disk tool and opening helper (to try it on a loop device);
--test-ca FILE trusts that certificate authority too (a loopback server's).
</source>
        <translation>
للاختبارات فقط: يشغّل --disk-tool PATH و--authopen PATH هذين البرنامجين بدل
أداة الأقراص ومساعد الفتح الخاصين بـ Quorvel (لتجربته على جهاز loop)؛
ويثق --test-ca FILE بسلطة الشهادات هذه أيضًا (سلطة خادم loopback).
</translation>
    </message>
    <message>
        <source>Give --sha256 or --sums, not both.</source>
        <translation>أعطِ --sha256 أو --sums، لا كليهما.</translation>
    </message>
    <message>
        <source>--sha256 and --sums go with “check”.</source>
        <translation>‎--sha256‎ و‎--sums‎ يُستخدمان مع «check».</translation>
    </message>
    <message>
        <source>Type “yes” to go on: </source>
        <translation>اكتب «نعم» للمتابعة: </translation>
    </message>
    <message>
        <source>yes</source>
        <translation>نعم</translation>
    </message>
    <message>
        <source>No external disk is plugged in.</source>
        <translation>لا يوجد قرص خارجي موصول.</translation>
    </message>
    <message>
        <source>(a big drive: needs --big)</source>
        <translation>(قرص كبير: يحتاج إلى --big)</translation>
    </message>
    <message>
        <source>Can't read %@.</source>
        <translation>تتعذر قراءة %@.</translation>
    </message>
    <message>
        <source>That isn't a SHA-256 or SHA-512 checksum.</source>
        <translation>هذا ليس مجموعًا اختباريًا من نوع SHA-256 أو SHA-512.</translation>
    </message>
    <message>
        <source>%@ doesn't list this image.</source>
        <translation>لا يذكر %@ هذه الصورة.</translation>
    </message>
    <message>
        <source>No checksum file beside the image lists it. Give one with --sums, or a checksum with --sha256.</source>
        <translation>لا يذكرها أي ملف مجاميع بجانب الصورة. أعطِ ملفًا بـ --sums أو مجموعًا بـ --sha256.</translation>
    </message>
    <message>
        <source>Erasing needs a “yes”: run this on a terminal, or add --yes.</source>
        <translation>يحتاج المسح إلى «نعم»: شغّل هذا في طرفية، أو أضف --yes.</translation>
    </message>
    <message>
        <source>Nothing was erased.</source>
        <translation>لم يُمسح شيء.</translation>
    </message>
    <message>
        <source>Nothing was written: the password was cancelled.</source>
        <translation>لم يُكتب شيء: أُلغيت كلمة المرور.</translation>
    </message>
    <message>
        <source>%@ is not an external disk Quorvel may erase. See “quorvel-cli list”.</source>
        <translation>%@ ليس قرصًا خارجيًا يجوز لـ Quorvel مسحه. راجع «quorvel-cli list».</translation>
    </message>
    <message>
        <source>%@ is a big drive, not a normal USB stick. Add --big if it is the right one.</source>
        <translation>%@ قرص كبير، وليس ذاكرة USB عادية. أضف --big إن كان هو الصحيح.</translation>
    </message>
    <message>
        <source>%@ is a disk already named.</source>
        <translation>%@ قرص سُمّي من قبل.</translation>
    </message>
    <message>
        <source>Done! %d USB sticks were written and checked. They have been ejected.</source>
        <translation>تم! كُتبت %d ذاكرات USB وفُحصت. وقد أُخرجت.</translation>
    </message>
    <message>
        <source>%d of %d USB sticks were written and checked. See each stick's line for what went wrong.</source>
        <translation>كُتبت %d من %d ذاكرات USB وفُحصت. انظر سطر كل ذاكرة لمعرفة ما حدث.</translation>
    </message>
    <message>
        <source>Write to several sticks</source>
        <translation>الكتابة على عدة ذاكرات</translation>
    </message>
    <message>
        <source>USB sticks to write</source>
        <translation>ذاكرات USB المراد الكتابة عليها</translation>
    </message>
    <message>
        <source>“%@”:</source>
        <translation>«%@»:</translation>
    </message>
    <message>
        <source>Writing %d USB sticks…</source>
        <translation>جارٍ كتابة %d ذاكرات USB…</translation>
    </message>
    <message>
        <source>Erase %d USB sticks?</source>
        <translation>مسح %d ذاكرات USB؟</translation>
    </message>
    <message>
        <source>Everything on these disks will be deleted and replaced with %@. This can't be undone.</source>
        <translation>سيُحذف كل ما على هذه الأقراص ويُستبدل بـ %@. لا يمكن التراجع عن ذلك.</translation>
    </message>
    <message>
        <source>“%@” (%@)</source>
        <translation>«%@» (%@)</translation>
    </message>
    <message>
        <source>One of them is a big drive, not a normal USB stick. Make sure it's the right one.</source>
        <translation>أحدها قرص كبير، وليس ذاكرة USB عادية. تأكد أنه الصحيح.</translation>
    </message>
    <message>
        <source>Keep files and settings between starts</source>
        <translation>احتفظ بالملفات والإعدادات بين مرات التشغيل</translation>
    </message>
    <message>
        <source>Can keep files between starts (--persistence)</source>
        <translation>يمكنها الاحتفاظ بالملفات بين مرات التشغيل (--persistence)</translation>
    </message>
    <message>
        <source>What you save, install or change in the live system stays on the stick. It starts on UEFI PCs only.</source>
        <translation>ما تحفظه أو تثبّته أو تغيّره في النظام الحي يبقى على الذاكرة. لا تُقلع إلا على حواسيب UEFI.</translation>
    </message>
    <message>
        <source>Room for kept files:</source>
        <translation>المساحة للملفات المحفوظة:</translation>
    </message>
    <message>
        <source>%@ isn't a size. Give one such as 4G or 512M, or “rest”.</source>
        <translation>%@ ليس حجمًا. اكتب حجمًا مثل 4G أو 512M، أو «rest».</translation>
    </message>
    <message>
        <source>--persistence goes with “write”.</source>
        <translation>الخيار --persistence يأتي مع «write».</translation>
    </message>
    <message>
        <source>This computer can't make the ext4 volume that keeps the files. Write the image without --persistence.</source>
        <translation>لا يستطيع هذا الحاسوب إنشاء وحدة ext4 التي تحفظ الملفات. اكتب الصورة دون --persistence.</translation>
    </message>
    <message>
        <source>This image can't keep files between starts: it doesn't start an Ubuntu-family or Debian live system. Write it without that option.</source>
        <translation>لا تستطيع هذه الصورة حفظ الملفات بين مرات التشغيل: فهي لا تشغّل نظامًا حيًا من عائلة Ubuntu أو من Debian. اكتبها دون هذا الخيار.</translation>
    </message>
    <message>
        <source>This ISO has a file over 4 GB (%@). A stick that keeps files holds them on FAT32, which can't. Write it without keeping files.</source>
        <translation>في صورة ISO هذه ملف أكبر من 4 غيغابايت (%@). الذاكرة التي تحفظ الملفات تضع ملفات الصورة على FAT32، ولا يتسع لملف كهذا. اكتبها دون حفظ الملفات.</translation>
    </message>
    <message>
        <source>Quorvel can't read the image's boot file %@, so it can't make it keep files. Write it without keeping files.</source>
        <translation>لا يستطيع Quorvel قراءة ملف الإقلاع %@ في الصورة، لذا لا يستطيع جعلها تحفظ الملفات. اكتبها دون حفظ الملفات.</translation>
    </message>
    <message>
        <source>The image's boot file %@ looks for the ISO's own volume by its ID, which a stick that keeps files can't have. Write it without keeping files.</source>
        <translation>ملف الإقلاع %@ في الصورة يبحث عن وحدة ISO نفسها بمعرّفها، ولا يمكن أن تحمل ذاكرةٌ تحفظ الملفات هذا المعرّف. اكتبها دون حفظ الملفات.</translation>
    </message>
    <message>
        <source>This USB stick is too small to keep files between starts: it needs room for the image's files and 1 GB more.</source>
        <translation>ذاكرة USB هذه أصغر من أن تحفظ الملفات بين مرات التشغيل: تحتاج إلى مساحة لملفات الصورة و1 غيغابايت إضافي.</translation>
    </message>
    <message>
        <source>This USB stick has room for at most %@ of kept files. Choose less.</source>
        <translation>تتسع ذاكرة USB هذه لـ %@ على الأكثر من الملفات المحفوظة. اختر أقل.</translation>
    </message>
    <message>
        <source>The check failed for the part of the stick that keeps files. The stick may be faulty.</source>
        <translation>فشل التحقق من الجزء الذي يحفظ الملفات في الذاكرة. قد تكون الذاكرة معطوبة.</translation>
    </message>
    <message>
        <source>Downloaded Images</source>
        <translation>الصور المنزّلة</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>الاسم</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>الحجم</translation>
    </message>
    <message>
        <source>Last Used</source>
        <translation>آخر استخدام</translation>
    </message>
    <message>
        <source>No downloaded images.</source>
        <translation>لا توجد صور منزّلة.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>حذف</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>حذف الكل</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>فتح المجلد</translation>
    </message>
    <message>
        <source>Keep downloaded images</source>
        <translation>الاحتفاظ بالصور المنزّلة</translation>
    </message>
    <message>
        <source>Use at most:</source>
        <translation>الحد الأقصى للمساحة:</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>تم</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>غير مكتمل</translation>
    </message>
    <message>
        <source>A write is using this image.</source>
        <translation>عملية كتابة جارية تستخدم هذه الصورة.</translation>
    </message>
    <message>
        <source>Downloaded Images…</source>
        <translation>الصور المنزّلة…</translation>
    </message>
    <message>
        <source>No checksum list was found beside the image on the server: nothing shows it is the publisher's.</source>
        <translation>لم تُوجد قائمة مجاميع اختبارية بجانب الصورة على الخادم: لا شيء يُثبت أنها من ناشرها.</translation>
    </message>
    <message>
        <source>Checked against %@ as it downloads.</source>
        <translation>تُقارَن بـ %@ أثناء التنزيل.</translation>
    </message>
    <message>
        <source>Looking for its publisher's checksum list…</source>
        <translation>جارٍ البحث عن قائمة المجاميع الاختبارية من ناشرها…</translation>
    </message>
    <message>
        <source>There isn't room to keep this download for the next stick: it is deleted once written.</source>
        <translation>لا توجد مساحة للاحتفاظ بهذا التنزيل للذاكرة التالية: سيُحذف بعد كتابته.</translation>
    </message>
    <message>
        <source>This ISO is downloaded whole before it is written: only the whole file tells whether it is a Windows installer.</source>
        <translation>يُنزَّل ملف ISO هذا كاملًا قبل كتابته: فالملف الكامل وحده يُبيّن إن كان مثبّت Windows.</translation>
    </message>
    <message>
        <source>%@ isn't a web address.</source>
        <translation>%@ ليس عنوان ويب.</translation>
    </message>
    <message>
        <source>Name a web address, and where to save it if you like. See “quorvel-cli --help”.</source>
        <translation>سمِّ عنوان ويب، ومكان حفظ التنزيل إن شئت. راجع «quorvel-cli --help».</translation>
    </message>
    <message>
        <source>Use “cache list”, “cache clear” or “cache remove NAME”.</source>
        <translation>استخدم «cache list» أو «cache clear» أو «cache remove اسم».</translation>
    </message>
    <message>
        <source>Download the image first: “quorvel-cli download URL”.</source>
        <translation>نزّل الصورة أولًا: «⁨quorvel-cli download URL⁩».</translation>
    </message>
    <message>
        <source>--mirror goes with an image's web address.</source>
        <translation>الخيار --mirror يأتي مع عنوان ويب لصورة.</translation>
    </message>
    <message>
        <source>The server lists no checksum file for this image: nothing shows it is the publisher's.</source>
        <translation>لا يذكر الخادم أي ملف مجاميع اختبارية لهذه الصورة: لا شيء يُثبت أنها من ناشرها.</translation>
    </message>
    <message>
        <source>%@ is a folder. Name the file to save.</source>
        <translation>%@ مجلد. سمِّ الملف الذي يُحفظ فيه التنزيل.</translation>
    </message>
    <message>
        <source>Downloaded %@.</source>
        <translation>تم تنزيل %@.</translation>
    </message>
    <message>
        <source>Deleted the downloaded images (%@).</source>
        <translation>حُذفت الصور المنزّلة (%@).</translation>
    </message>
    <message>
        <source>No downloaded image is called %@. See “quorvel-cli cache list”.</source>
        <translation>لا توجد صورة منزّلة باسم %@. راجع «⁨quorvel-cli cache list⁩».</translation>
    </message>
    <message>
        <source>Deleted %@.</source>
        <translation>تم حذف %@.</translation>
    </message>
    <message>
        <source>Quorvel downloads only from secure addresses (https://). This one begins with %@.</source>
        <translation>لا يُنزّل Quorvel إلا من عناوين آمنة (⁨https://⁩). وهذا العنوان يبدأ بـ %@.</translation>
    </message>
    <message>
        <source>Quorvel couldn't reach the server (%@). Check the network, then try again.</source>
        <translation>تعذّر على Quorvel الوصول إلى الخادم (%@). تحقّق من الشبكة، ثم أعد المحاولة.</translation>
    </message>
    <message>
        <source>The server has no file at this address. The address may be out of date.</source>
        <translation>لا يوجد على الخادم ملف بهذا العنوان. ربما يكون العنوان قديمًا.</translation>
    </message>
    <message>
        <source>The server answered with error %@. Try again later.</source>
        <translation>ردّ الخادم بالخطأ %@. حاول مرة أخرى لاحقًا.</translation>
    </message>
    <message>
        <source>The server's certificate can't be trusted (%@). Nothing was taken from it.</source>
        <translation>لا يمكن الوثوق بشهادة الخادم (%@). لم يُنزَّل منه شيء.</translation>
    </message>
    <message>
        <source>The server sent Quorvel on to an address that isn't secure. Nothing was taken from it.</source>
        <translation>أحال الخادم Quorvel إلى عنوان غير آمن. لم يُنزَّل منه شيء.</translation>
    </message>
    <message>
        <source>The server sent Quorvel on too many times. The address may be out of date.</source>
        <translation>أحال الخادم Quorvel إلى عناوين أخرى مرات كثيرة جدًا. ربما يكون العنوان قديمًا.</translation>
    </message>
    <message>
        <source>The server sent the file compressed (%@), not as it is. Try another server.</source>
        <translation>أرسل الخادم الملف مضغوطًا (%@)، لا كما هو. جرّب خادمًا آخر.</translation>
    </message>
    <message>
        <source>The server sent more than the size it gave. Try another server.</source>
        <translation>أرسل الخادم أكثر من الحجم الذي أعلنه. جرّب خادمًا آخر.</translation>
    </message>
    <message>
        <source>The download broke off, and the server can't go on from there. Try again.</source>
        <translation>انقطع التنزيل، ولا يستطيع الخادم المتابعة من حيث توقّف. حاول مرة أخرى.</translation>
    </message>
    <message>
        <source>The file on the server changed during the download. Try again.</source>
        <translation>تغيّر الملف على الخادم أثناء التنزيل. حاول مرة أخرى.</translation>
    </message>
    <message>
        <source>The download kept breaking off. Check the network, then try again.</source>
        <translation>ظلّ التنزيل ينقطع. تحقّق من الشبكة، ثم أعد المحاولة.</translation>
    </message>
    <message>
        <source>This address gives a web page, not an image. Copy the link to the image itself.</source>
        <translation>هذا العنوان يعطي صفحة ويب، لا صورة. انسخ رابط الصورة نفسها.</translation>
    </message>
    <message>
        <source>Quorvel couldn't save the download in %@. Free some space, then try again.</source>
        <translation>تعذّر على Quorvel حفظ التنزيل في %@. حرّر بعض المساحة، ثم أعد المحاولة.</translation>
    </message>
    <message>
        <source>There's no room on this computer for the download (%@). Free some space, then try again.</source>
        <translation>لا توجد مساحة على هذا الحاسوب للتنزيل (%@). حرّر بعض المساحة، ثم أعد المحاولة.</translation>
    </message>
    <message>
        <source>The download was stopped.</source>
        <translation>أُوقف التنزيل.</translation>
    </message>
    <message>
        <source>Waiting for the network… (retry %@ of %@)</source>
        <translation>في انتظار الشبكة… (إعادة المحاولة %@ من %@)</translation>
    </message>
    <message>
        <source>Downloading %@… %@</source>
        <translation>جارٍ تنزيل %@… %@</translation>
    </message>
    <message>
        <source>Downloading %@… %d%%</source>
        <translation>جارٍ تنزيل %@… %d%%</translation>
    </message>
    <message>
        <source>The USB stick is incomplete now — write it again or erase it.</source>
        <translation>ذاكرة USB غير مكتملة الآن — اكتبها مجددًا أو امسحها.</translation>
    </message>
    <message>
        <source>Downloading… %@</source>
        <translation>جارٍ التنزيل… %@</translation>
    </message>
    <message>
        <source>Downloading… %d%%</source>
        <translation>جارٍ التنزيل… %d%%</translation>
    </message>
    <message>
        <source>Name at most one thing to look for. See “quorvel-cli --help”.</source>
        <translation>سمِّ شيئًا واحدًا على الأكثر للبحث عنه. انظر «⁨quorvel-cli --help⁩».</translation>
    </message>
    <message>
        <source>The catalogue %@ can't be used (%@).</source>
        <translation>لا يمكن استخدام الفهرس %@ (%@).</translation>
    </message>
    <message>
        <source>Can't read %@, and no catalogue entry is called so. See “quorvel-cli catalogue”.</source>
        <translation>تعذّرت قراءة %@، ولا يحمل أي مدخل في الفهرس هذا الاسم. انظر «⁨quorvel-cli catalogue⁩».</translation>
    </message>
    <message>
        <source>%@ %@, from %@</source>
        <translation>%@ %@، من %@</translation>
    </message>
    <message>
        <source>Quorvel's catalogue of %@; current releases are looked up when named.</source>
        <translation>فهرس Quorvel بتاريخ %@؛ يُبحث عن الإصدارات الحالية عند تسميتها.</translation>
    </message>
    <message>
        <source>Current: %@</source>
        <translation>الحالي: %@</translation>
    </message>
    <message>
        <source>The publisher's folder shows no release Quorvel knows how to find. Quorvel may need an update.</source>
        <translation>لا يُظهر مجلد الناشر أي إصدار يعرف Quorvel كيف يجده. قد يحتاج Quorvel إلى تحديث.</translation>
    </message>
    <message>
        <source>The publisher's checksum list isn't where it used to be. Quorvel may need an update.</source>
        <translation>قائمة المجاميع الاختبارية من الناشر ليست حيث كانت. قد يحتاج Quorvel إلى تحديث.</translation>
    </message>
    <message>
        <source>The publisher's checksum list names no image of this kind. Quorvel may need an update.</source>
        <translation>لا تذكر قائمة المجاميع الاختبارية من الناشر أي صورة من هذا النوع. قد يحتاج Quorvel إلى تحديث.</translation>
    </message>
    <message>
        <source>The publisher's files name two images of the newest release (%@): Quorvel doesn't guess which.</source>
        <translation>تذكر ملفات الناشر صورتين من أحدث إصدار (%@): لا يخمّن Quorvel أيّهما المقصودة.</translation>
    </message>
    <message>
        <source>Release %@ is newer than the keys Quorvel knows for it, so it can't be checked. Update Quorvel, or download it yourself.</source>
        <translation>الإصدار %@ أحدث من المفاتيح التي يعرفها Quorvel له، فلا يمكن فحصه. حدّث Quorvel، أو نزّله بنفسك.</translation>
    </message>
    <message>
        <source>Quorvel's key file %@ is missing. Reinstall Quorvel.</source>
        <translation>ملف المفتاح %@ الخاص بـ Quorvel مفقود. أعد تثبيت Quorvel.</translation>
    </message>
    <message>
        <source>Signed by its publisher</source>
        <translation>موقّعة من ناشرها</translation>
    </message>
    <message>
        <source>The image is signed by its publisher</source>
        <translation>الصورة موقّعة من ناشرها</translation>
    </message>
    <message>
        <source>Checked against the list its publisher serves (not signed)</source>
        <translation>فُحصت بالقائمة التي يقدّمها ناشرها (غير موقّعة)</translation>
    </message>
    <message>
        <source>The catalogue at %@:</source>
        <translation>الفهرس في %@:</translation>
    </message>
    <message>
        <source>The publisher's signature isn't beside the image, so nothing vouches for it. Quorvel may need an update.</source>
        <translation>توقيع الناشر ليس بجانب الصورة، فلا شيء يشهد لها. قد يحتاج Quorvel إلى تحديث.</translation>
    </message>
    <message>
        <source>Quorvel reads a catalogue only from an https address, not %@.</source>
        <translation>لا يقرأ Quorvel فهرسًا إلا من عنوان https، لا من %@.</translation>
    </message>
    <message>
        <source>This address gives no catalogue Quorvel can read: Quorvel's own, Raspberry Pi's list or Fedora's releases.json.</source>
        <translation>لا يعطي هذا العنوان فهرسًا يستطيع Quorvel قراءته: فهرس Quorvel نفسه، أو قائمة Raspberry Pi، أو ملف releases.json من Fedora.</translation>
    </message>
    <message>
        <source>This catalogue can't be used (%@).</source>
        <translation>لا يمكن استخدام هذا الفهرس (%@).</translation>
    </message>
    <message>
        <source>Checked against the list Raspberry Pi publishes</source>
        <translation>مُتحقَّق منها مقابل القائمة التي تنشرها Raspberry Pi</translation>
    </message>
    <message>
        <source>Checked against the list %@ publishes</source>
        <translation>مُتحقَّق منها مقابل القائمة التي ينشرها %@</translation>
    </message>
    <message>
        <source>Done! The USB stick was written and checked; its image is signed by %@. It has been ejected — you can unplug it.</source>
        <translation>تم! كُتبت ذاكرة USB وتم التحقق منها؛ صورتها موقّعة من %@. لقد أُخرجت — يمكنك فصلها الآن.</translation>
    </message>
    <message>
        <source>The image isn't what its publisher signed: the download is damaged or was changed. The USB stick is incomplete now — write it again or erase it.</source>
        <translation>الصورة ليست ما وقّعه ناشرها: التنزيل تالف أو تغيّر. ذاكرة USB غير مكتملة الآن — اكتبها مجددًا أو امسحها.</translation>
    </message>
    <message>
        <source>The list at %@ can't be read now: %@</source>
        <translation>لا يمكن قراءة القائمة في %@ الآن: %@</translation>
    </message>
    <message>
        <source>The image is signed by %@.</source>
        <translation>الصورة موقّعة من %@.</translation>
    </message>
    <message>
        <source>The image isn't what its publisher signed: the download is damaged or was changed. Download it again.</source>
        <translation>الصورة ليست ما وقّعه ناشرها: التنزيل تالف أو تغيّر. نزّلها من جديد.</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ملف</translation>
    </message>
    <message>
        <source>Choose an OS…</source>
        <translation>اختر نظام تشغيل…</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>التفضيلات…</translation>
    </message>
    <message>
        <source>Quorvel's catalogue of systems can't be read. Reinstall Quorvel.</source>
        <translation>تعذّرت قراءة فهرس الأنظمة الخاص بـ Quorvel. أعد تثبيت Quorvel.</translation>
    </message>
    <message>
        <source>Choose an OS</source>
        <translation>اختر نظام تشغيل</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Operating systems</source>
        <translation>أنظمة التشغيل</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>اختر</translation>
    </message>
    <message>
        <source>Catalogue of %@</source>
        <translation>فهرس بتاريخ %@</translation>
    </message>
    <message>
        <source>No system in the catalogue matches this search.</source>
        <translation>لا يطابق أيّ نظام في الفهرس هذا البحث.</translation>
    </message>
    <message>
        <source>Version %@, as of %@</source>
        <translation>الإصدار %@، بتاريخ %@</translation>
    </message>
    <message>
        <source>From %@</source>
        <translation>من %@</translation>
    </message>
    <message>
        <source>Looking up the current release…</source>
        <translation>جارٍ البحث عن الإصدار الحالي…</translation>
    </message>
    <message>
        <source>This isn't a web address.</source>
        <translation>هذا ليس عنوان ويب.</translation>
    </message>
    <message>
        <source>Quorvel takes a catalogue only from an address that starts with https://, so that nobody can change it on the way.</source>
        <translation>لا يأخذ Quorvel فهرسًا إلا من عنوان يبدأ بـ ⁨https://⁩، حتى لا يستطيع أحد تغييره في الطريق.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>التفضيلات</translation>
    </message>
    <message>
        <source>Catalogue address</source>
        <translation>عنوان الفهرس</translation>
    </message>
    <message>
        <source>A catalogue of your own, shown beside Quorvel's. Leave it empty for none.</source>
        <translation>فهرس خاص بك يظهر بجانب فهرس Quorvel. اتركه فارغًا إن لم يكن لديك فهرس.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>حفظ</translation>
    </message>
    <message>
        <source>Starting the download…</source>
        <translation>جارٍ بدء التنزيل…</translation>
    </message>
    <message>
        <source>%@, from Quorvel's catalogue.</source>
        <translation>%@، من فهرس Quorvel.</translation>
    </message>
    <message>
        <source>The catalogue at %@</source>
        <translation>الفهرس في %@</translation>
    </message>
    <message>
        <source>Released %@</source>
        <translation>صدر في %@</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>الإصدار %@</translation>
    </message>
    <message>
        <source>%@, from the list %@ publishes.</source>
        <translation>%@، من القائمة التي ينشرها %@.</translation>
    </message>
    <message>
        <source>%@, from the catalogue at %@.</source>
        <translation>%@، من الفهرس في %@.</translation>
    </message>
    <message>
        <source>%@ to download</source>
        <translation>%@ للتنزيل</translation>
    </message>
    <message>
        <source>The --windows- options go with “write” and “answers”.</source>
        <translation>خيارات ⁨--windows-⁩ تُستخدم مع «write» و«answers».</translation>
    </message>
    <message>
        <source>This isn't a Windows installer: Setup reads no answer file from its stick.</source>
        <translation>هذا ليس مثبّت Windows: لا يقرأ Setup ملف إجابات من ذاكرته.</translation>
    </message>
    <message>
        <source>Its system takes settings through cloud-init %@, from its boot volume.</source>
        <translation>يأخذ نظامها الإعدادات عبر ⁨cloud-init⁩ %@، من وحدة الإقلاع الخاصة بها.</translation>
    </message>
    <message>
        <source>Its system takes settings through cloud-init %@, from a small volume of their own after it.</source>
        <translation>يأخذ نظامها الإعدادات عبر ⁨cloud-init⁩ %@، من وحدة صغيرة خاصة بها بعدها.</translation>
    </message>
    <message>
        <source>Its system takes settings through Raspberry Pi OS's first-start script.</source>
        <translation>يأخذ نظامها الإعدادات عبر سكربت التشغيل الأول في ⁨Raspberry Pi OS⁩.</translation>
    </message>
    <message>
        <source>Quorvel can't set up this system: its own files weren't found in the image.</source>
        <translation>لا يستطيع Quorvel إعداد هذا النظام: لم يُعثر على ملفاته في الصورة.</translation>
    </message>
    <message>
        <source>Quorvel can't set up this system: it has no cloud-init, and no other way Quorvel knows.</source>
        <translation>لا يستطيع Quorvel إعداد هذا النظام: ليس فيه ⁨cloud-init⁩ ولا طريقة أخرى يعرفها Quorvel.</translation>
    </message>
    <message>
        <source>Quorvel can't set up this system: its cloud-init takes settings only from a cloud.</source>
        <translation>لا يستطيع Quorvel إعداد هذا النظام: لا يأخذ ⁨cloud-init⁩ فيه الإعدادات إلا من سحابة.</translation>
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
        <translation>الاستخدام: quorvel-cli أمر [خيارات]
اصنع ذاكرة USB قابلة للإقلاع من صورة ISO أو صورة قرص، من الطرفية.

الأوامر:
  list                    الأقراص الخارجية التي يجوز مسحها
  inspect صورة            ما هي الصورة وكيف تُقلع حاسوبًا
  check صورة              قارنها بالمجموع الاختباري من ناشرها
  check صورة --sha256 HEX   ...أو بهذا المجموع SHA-256
  check صورة --sums ملف     ...أو بملف المجاميع هذا
  write صورة قرص...       اكتبها على ذاكرة أو أكثر، ثم افحصها
  restore قرص             أعد الذاكرة ذاكرة USB عادية فارغة
  test قرص [--full]       افحص الذاكرة بحثًا عن سعة مزيفة أو بيانات مفقودة
  download URL [ملف]      نزّل صورة وافحصها بقائمة المجاميع من ناشرها
  cache [list|clear|remove اسم]   الصور المنزّلة التي يحتفظ بها Quorvel
  catalogue [بحث]         أنظمة التشغيل التي يعرفها Quorvel، وإصداراتها الحالية
  answers IMAGE           ملف الإجابات الذي تحصل عليه ذاكرة مثبّت ⁨Windows⁩ مع
                          خيارات ⁨--windows-⁩ (⁨autounattend.xml⁩، على المخرج القياسي)

القرص جهاز (/dev/sdb) أو رابط إليه (/dev/disk/by-id/...) أو اسم من «list».
يمكن أن تكون الصورة عنوان ⁨https://⁩ (أو عنوان ملف metalink): تُكتب أثناء تنزيلها،
وتُفحص بقائمة المجاميع من ناشرها، ويُحتفظ بها للذاكرة التالية.
يعطي --mirror URL عنوانًا آخر للصورة نفسها، يُجرَّب إن فشل الأول.
يمكن أن تكون الصورة أيضًا معرّف مدخل في الفهرس («⁨quorvel-cli catalogue⁩»): إصداره الحالي،
مثبتًا بالمفتاح المثبّت لناشره. ⁨--catalogue FILE⁩ أو عنوان https:
فهرس آخر (بصيغة Quorvel، أو قائمة Raspberry Pi، أو ملف releases.json من Fedora).

write صورة قرص --persistence حجم تصنع ذاكرة لنظام حي من Ubuntu أو Debian
تحفظ الملفات والإعدادات بين مرات التشغيل، بذلك الحجم (4G أو 512M أو rest: بقية الذاكرة).
لا تُقلع إلا على حواسيب UEFI.

الخيارات:
  --yes        لا تسأل قبل المسح (للنصوص البرمجية)
  --big        اسمح بالأقراص الكبيرة (أكبر من 300 غيغابايت)
  --no-sparse  اكتب كل بايت من صورة القرص
  --windows-no-requirements       ⁨Windows 11⁩ على أجهزة بلا ⁨TPM 2.0⁩ أو ⁨Secure Boot⁩ أو 4 غيغابايت من الذاكرة
  --windows-local-account NAME    حساب محلي، بلا حساب ⁨Microsoft⁩ ولا شبكة
  --windows-no-privacy-questions  أسئلة الخصوصية مُجابة بـ«لا»
  --windows-this-region           منطقة هذا الحاسوب ولغته ولوحة مفاتيحه
  --json       كائن JSON لكل حدث
  --quiet      اطبع المشكلات فقط
  --help, --version

حالة الخروج: 0 تم، 1 فشل، 2 استخدام خاطئ، 3 رفضته قواعد الأقراص،
4 غير مسموح أو أُلغي، 5 لم تجتز الصورة فحصها، 130 أُوقف بـ Ctrl+C.
</translation>
    </message>
</context>
</TS>

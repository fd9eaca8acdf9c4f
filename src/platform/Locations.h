// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::platform {

// Where the core finds the tools and files it works with. Production answers
// are fixed per platform; tests install their own with `installLocations`.
struct Locations {
  QString diskTool;            // diskutil
  QString diskImageTool;       // hdiutil
  QString authopen;            // the privileged-open tool
  QString splitter;            // wimlib-imagex
  QString logFile;
  QString temporaryDirectory;
  // The folder of the claims on disks, machine-wide (see DiskClaimTarget.h),
  // which only the administrator can write.
  QString claimRoot;
  QString bundle;              // the application bundle or install prefix
  QString translations;        // folder of the compiled translation tables
  QStringList systemMountPoints;  // whose disks run the system (see SystemMounts.h)
  QStringList diskStateSources;   // files and folders that change with the disks (none: no telling)
  QString mountTable;             // the mount table the disk tool reads (mountinfo form; none: ask every system path)
  QString signatureTool;          // gpgv: checks a checksum file's OpenPGP signature
  // The keys a publisher's signature is checked against: keyring files, or
  // folders whose *.gpg and *.kbx files are keyrings. Missing ones are skipped.
  QStringList keyrings;
  // Where downloaded images are kept for the next stick (the user's cache folder).
  QString cacheFolder;
  // The bundled catalogue of operating systems (catalogue.json, and its keys/ folder).
  QString catalogue;
  // What makes a small FAT volume in a file and copies files into it (the
  // CIDATA volume a written system's settings go on): mkfs.fat and mtools'
  // mcopy. Empty where this platform has none: no such volume is made.
  QString fatFormatter;
  QString fatCopier;

  friend bool operator==(const Locations&, const Locations&) = default;
};

// The translation tables' disambiguation under which this platform keeps its
// own words for texts that name macOS ("your Mac password"); none on macOS.
extern const char* const platformWording;

// Whether a live stick that keeps files can be made here: it needs an ext4
// volume, which Linux's mke2fs makes and macOS ships nothing to make.
extern const bool makesKeptFilesVolume;

// The locations in force: the installed ones, else the production answers.
Locations locations();

// Replaces the locations in force for the whole process (tests only).
void installLocations(Locations replacement);

// This platform's fixed answers, derived from the running executable.
Locations productionLocations();

// Makes sure the log file can be created where `logFile` points. Run as
// root for a user (sudo keeping $HOME), folders in that home are made as its
// owner's, or not at all.
void prepareLogDirectory(const QString& logFile);

// A log file just created: as root in someone else's home, it becomes theirs.
void giveLogToHomeOwner(int descriptor);

}  // namespace quorvel::platform

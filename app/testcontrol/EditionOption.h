#pragma once
// Test builds only: "--edition <flags>" (or "--edition=<flags>") picks the edition flags the
// settings facade reports, so that one test program can show the company and the newer screens.
// <flags> is a comma-separated list of the flags that are on, from "messenger", "professional",
// "enterprise" and "nextgen"; "none" turns all four off. Without the option the product's flags
// hold.

#include "ui/models/Settings.h"

#include <QString>

inline constexpr char kEditionOption[] = "--edition";

// Parses a flag list. False, with *edition untouched, for an empty list or an unknown flag.
bool parseEdition(const QString &flags, SettingsEdition *edition);

// Reads the option from the command line; the last one counts. False, with *error set, when the
// value is missing or does not parse; *edition is then untouched.
bool editionFromArguments(
    int argc, const char *const *argv, SettingsEdition *edition, QString *error);

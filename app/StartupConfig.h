#pragma once

// The program's fixed identity and resource names.
inline constexpr char kAppId[] = "TovraLumo";
inline constexpr char kApplicationName[] = "TovraLumo";
inline constexpr char kOrganizationName[] = "Tovra, LLC";
inline constexpr char kWindowIcon[] = ":/images/TovraLumo.png";
inline constexpr char kStyleSheet[] = ":/qss/tovraStyle";
inline constexpr char kTranslationsFolder[] = ":/translations";
inline constexpr char kTranslationFile[] = "tovra";
inline constexpr char kStartingMessage[] = "Starting...";
inline constexpr int kHandOverTimeoutMs = 5000;

// Built-in message-server base URL. The host is a placeholder until a deployment sets a real one;
// the path is what the server API expects.
inline constexpr char kDefaultServerUrl[] = "https://messages.invalid/117/src";

inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 39;
inline constexpr int kVersionPatch = 5;
inline constexpr int kBuildNumber = 1;

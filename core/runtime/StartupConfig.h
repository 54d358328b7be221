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

// The built-in message server and its pin are build options: app/ServerBuildOptions.h.in.

// The product's web links and sales contact shown on the screens. The hosts and the address are
// placeholders until a deployment sets real ones; the paths are the web site's.
inline constexpr char kPrivacyPolicyUrl[] = "https://www.tovra.invalid/privacy-policy";
inline constexpr char kTermsOfUseUrl[] = "https://www.tovra.invalid/terms-of-use";
inline constexpr char kQuestionsUrl[] = "https://www.tovra.invalid/tovra-vanta";
inline constexpr char kDownloadUrl[] = "https://www.tovra.invalid/downloads";
inline constexpr char kSupportUrl[] = "https://support.tovra.invalid/";
inline constexpr char kProductsUrl[] = "https://www.tovra.invalid/tovra-zendra";
inline constexpr char kSalesEmail[] = "sales@tovra.invalid";

inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 39;
inline constexpr int kVersionPatch = 5;
inline constexpr int kBuildNumber = 1;

#pragma once
// The maker's web addresses and the one way the program opens a web page.

#include <QString>

inline const char* const kSupportPage = "https://www.olvex.example/support";
inline const char* const kOnlineGuide = "https://www.olvex.example/tovaro/guide";
inline const char* const kHomePage = "https://www.olvex.example/tovaro";
inline const char* const kFacebookPage = "https://www.facebook.com/olvex.example";
inline const char* const kTwitterPage = "https://twitter.com/olvex_example";
// The update service: a build setting with an https default.
#ifndef TOVARO_UPDATE_URL
#define TOVARO_UPDATE_URL "https://update.olvex.example/update-product-info/update.php"
#endif

// Opens an http or https address with the desktop's handler; any other scheme (a pasted
// "file:" or "javascript:" text) is refused. True when it was handed over.
bool OpenWebPage(const QString& address);

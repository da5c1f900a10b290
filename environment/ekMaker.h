#pragma once

#include <QString>

namespace tabulix {

// The maker's data as the product windows show it.
struct TMaker {
    static const QString WebAddress; // shown: www.morvasen.example
    static const QString WebUrl;     // opened
    static const QString Mail;
    static const QString Phone;
    static const QString Copyright; // two lines
    static const QString ProductLine;
};

// Opens the maker's web page in the user's browser; a failure is not reported.
void OpenMakerWebPage();
// Opens a new message to the maker, subject "Contacto sobre <title>", in the user's
// mail program; a failure is not reported.
void SendMakerMail(const QString& productTitle);

} // namespace tabulix

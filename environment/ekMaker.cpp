/*
 * Keeps the maker's fixed contact texts as TMaker statics and opens its web page or a new mail
 * message through the platform's URL opening.
 */
#include "environment/ekMaker.h"

#include "environment/ekEntornoFunc.h"
#include "platform/Shell.h"

namespace tabulix {

const QString TMaker::WebAddress = QStringLiteral("www.morvasen.example");
const QString TMaker::WebUrl = QStringLiteral("https://www.morvasen.example/");
const QString TMaker::Mail = QStringLiteral("contacto@morvasen.example");
const QString TMaker::Phone = QStringLiteral("Tel. +34 910 000 000");
const QString TMaker::Copyright =
    QStringLiteral("Copyright © 2026 Morvasen Software.\nTodos los derechos reservados.");
const QString TMaker::ProductLine =
    QStringLiteral("Tabulix es un producto de Morvasen Software (www.morvasen.example).");

void OpenMakerWebPage() {
    platform::OpenUrl(TMaker::WebUrl);
}

void SendMakerMail(const QString& productTitle) {
    // The message carries only the recipient and the subject; the body is left empty.
    SendMailTo(TMaker::Mail, QStringLiteral("Contacto sobre ") + productTitle, QString());
}

} // namespace tabulix

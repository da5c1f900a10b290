#include "platform/Error.h"
#include "xlsx/XlsxWriter.h"

#include <gtest/gtest.h>

#include <string>

using tabulix::Error;
using tabulix::xlsx::TextOrigin;
using tabulix::xlsx::XlsxSheet;

// A text from anywhere but a file's reader is checked: bytes that are not UTF-8 are
// refused, naming the cell, rather than written into a sheet no program could read.
TEST(XlsxText, TextsNotKnownToBeUtf8AreCheckedAndRefusedNamingTheCell) {
    for (const std::string bad : {"\xFF", "a\xC3", "\xED\xA0\x80", "caf\xE9"}) {
        SCOPED_TRACE(bad);
        std::string out;
        try {
            XlsxSheet::AppendStoredText(bad, out, 2, 1);
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("no es UTF-8")));
            EXPECT_TRUE(error.message().contains(QStringLiteral("fila 3, columna 2")));
        }
    }
    std::string out;
    XlsxSheet::AppendStoredText("año <1>", out, 0, 0, TextOrigin::KnownUtf8);
    EXPECT_EQ(out, "año &lt;1&gt;");
}

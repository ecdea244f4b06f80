#pragma once
// Module-wide formats: the short date format, in the platform's notation ("dd/mm/yyyy").
#include <QString>

namespace orvex {

struct FormatSettings {
    static QString& shortDateFormat() {
        static QString f = QStringLiteral("dd/mm/yyyy");
        return f;
    }
    // The same pattern in Qt's notation (months are "MM" there, minutes "mm").
    static QString qtShortDateFormat() {
        return QString(shortDateFormat()).replace(QLatin1String("mm"), QLatin1String("MM"));
    }
};

}  // namespace orvex

#pragma once
// The rows a report walks: first to last, each field read as the text to print. The report
// engine knows rows only through this interface (no SQL, no widgets).
#include <QString>

namespace orvex::report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual void first() = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    // Index of a field by name (any case), -1 when the rows have no such field.
    virtual int fieldIndex(const QString& name) const = 0;
    // The printed text of a field of the current row (empty for Null).
    virtual QString text(int field) const = 0;
    // Called once the report has walked the rows.
    virtual void finish() {}
};

}  // namespace orvex::report

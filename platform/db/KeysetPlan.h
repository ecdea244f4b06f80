#pragma once
// How a list reads its statement a page at a time without keeping it open: the statement's own
// order (its ORDER BY, found through "SELECT * FROM ( ... )" wrappers) plus the record's key
// columns make every row's place unique, so the next page is "the rows after this one", read by
// a statement of its own. Built on the Oracle text, so every engine's dialect writes it.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace orvex::db {

class KeysetPlan {
public:
    struct Term {
        int column;  // index among the statement's output columns
        bool desc;
    };

    // The plan for a statement whose output columns are `columns`, identified by the columns at
    // `keys`; none when its order cannot be stated in its output columns (no ORDER BY, an
    // expression, a name that could mean two columns, a compound query): such a list reads on by
    // running its statement again past the rows it holds.
    // notNull: the output columns that can hold no NULL (their conditions then need no IS NULL part,
    // which keeps an index usable); empty when not known.
    static std::optional<KeysetPlan> make(const QString& oracleSql, const QStringList& columns,
                                          const std::vector<int>& keys, bool nullsFirstAscending,
                                          const std::vector<bool>& notNull = {});

    const std::vector<Term>& terms() const { return m_terms; }
    // The values of a row that place it: one per term, in the terms' order.
    std::vector<QVariant> placeOf(const std::vector<QVariant>& row) const;

    // The page statement: the rows after `after` (all from the first, when null), and not after
    // `until` when given, in the plan's order. Its parameters are the statement's own followed by
    // ORVEX_A<n> / ORVEX_U<n>; `values` receives those extra parameters' values by name.
    // Reversed: the same rows from the last (each term's direction turned, NULLs with it).
    QString pageSql(const std::vector<QVariant>* after, const std::vector<QVariant>* until,
                    std::vector<std::pair<QString, QVariant>>& values, bool reversed = false) const;
    // How many rows come after `after` (all, when null).
    QString countSql(const std::vector<QVariant>* after, std::vector<std::pair<QString, QVariant>>& values) const;
    // The keys alone, in the plan's order.
    QString keysSql(const std::vector<int>& keyColumns) const;
    // The records with the given keys (`count` of them; parameters ORVEX_KEY_<n>_<k>), in no order.
    QString byKeysSql(const std::vector<int>& keyColumns, int count) const;
    const QString& base() const { return m_base; }

private:
    QString rangeSql(const QString& what, const std::vector<QVariant>* after, const std::vector<QVariant>* until,
                     std::vector<std::pair<QString, QVariant>>& values) const;
    QString condition(const std::vector<QVariant>& at, const QString& prefix,
                      std::vector<std::pair<QString, QVariant>>& values) const;
    QString m_base;  // the statement without its ORDER BY
    std::vector<Term> m_terms;
    QStringList m_names;  // output column names as the page statement refers to them
    bool m_nullsFirst = true;
    std::vector<bool> m_notNull;
};

}  // namespace orvex::db

/*
 * Turns the compact signature strings of SoapDeclarations.h into Param, Operation and FieldDecl
 * lists, and declares the data-provider operations with them. params() is the one parser, and op()
 * and fields() both build on it. A fields() list can then be adjusted by setItemName(). A
 * malformed entry throws orvex::Error instead of being skipped.
 */
#include "platform/soap/SoapDeclarations.h"

#include "platform/core/Exceptions.h"

namespace orvex::soap {

// "name:type[:direction]" triples separated by spaces, read in place (the declarations run at load).
QList<Param> params(const char* signature) {
    QList<Param> out;
    // A null signature reads as empty and yields an empty list, as AS_GetProviderNames uses.
    const QLatin1StringView all(signature ? signature : "");
    qsizetype at = 0;
    // Blanks are skipped one at a time, so leading, trailing or doubled spaces make no empty
    // entries.
    while (at < all.size()) {
        if (all[at] == u' ') {
            ++at;
            continue;
        }
        qsizetype end = all.indexOf(u' ', at);
        if (end < 0) end = all.size();
        const QLatin1StringView t = all.sliced(at, end - at);
        at = end;
        // One or two colons are accepted: "Count:int" has only c1, "Params:variant:inout" has
        // both; "Count" or "a:b:c:d" throws.
        const qsizetype c1 = t.indexOf(u':');
        const qsizetype c2 = c1 < 0 ? -1 : t.indexOf(u':', c1 + 1);
        if (c1 < 0 || (c2 >= 0 && t.indexOf(u':', c2 + 1) >= 0))
            throw Error(QStringLiteral("Bad parameter declaration: %1").arg(t));
        // Without a third part the direction is In; only the exact words "inout" and "out" are
        // recognised.
        Direction d = Direction::In;
        if (c2 >= 0) {
            const QLatin1StringView dir = t.sliced(c2 + 1);
            if (dir == QLatin1StringView("inout"))
                d = Direction::InOut;
            else if (dir == QLatin1StringView("out"))
                d = Direction::Out;
            else
                throw Error(QStringLiteral("Bad parameter direction: %1").arg(t));
        }
        // The type ends at the second colon if there is one, so "ErrorCount:int:out" gives name
        // ErrorCount, type int, direction Out.
        const qsizetype typeEnd = c2 >= 0 ? c2 : t.size();
        out.append({QString(t.first(c1)), QString(t.sliced(c1 + 1, typeEnd - c1 - 1)), d});
    }
    return out;
}

Operation op(const char* name, const char* signature, const char* result) {
    return {QLatin1String(name), params(signature), QLatin1String(result)};
}

QList<FieldDecl> fields(const char* signature, bool optionalByKind) {
    QList<FieldDecl> out;
    for (const Param& p : params(signature)) {
        // With optionalByKind, "Count:int Name:string" gives Count required and Name optional;
        // directions written in the signature are parsed but not kept.
        const bool optional = optionalByKind && (p.type == QLatin1String("string") || !isBuiltinType(p.type));
        out.append({p.name, p.type, optional, {}});
    }
    return out;
}

// The first field with that name gets the item name; an unknown name throws rather than being
// ignored.
void setItemName(QList<FieldDecl>& fs, const char* field, const char* itemName) {
    for (FieldDecl& f : fs)
        if (f.name == QLatin1String(field)) {
            f.itemName = QLatin1String(itemName);
            return;
        }
    throw Error(QStringLiteral("No field %1 to name the items of").arg(QLatin1String(field)));
}

// AS_Execute names no result type, so it takes op()'s default and is declared without one.
QList<Operation> dataProviderOperations() {
    return {
        op("AS_ApplyUpdates",
           "ProviderName:string Delta:variant MaxErrors:int OwnerData:variant:inout ErrorCount:int:out", "variant"),
        op("AS_GetRecords",
           "ProviderName:string Count:int Options:int CommandText:string Params:variant:inout "
           "OwnerData:variant:inout RecsOut:int:out",
           "variant"),
        op("AS_DataRequest", "ProviderName:string Data:variant", "variant"),
        op("AS_GetProviderNames", "", "variant"),
        op("AS_GetParams", "ProviderName:string OwnerData:variant:inout", "variant"),
        op("AS_RowRequest", "ProviderName:string Row:variant RequestType:int OwnerData:variant:inout", "variant"),
        op("AS_Execute", "ProviderName:string CommandText:string Params:variant:inout OwnerData:variant:inout"),
    };
}

}  // namespace orvex::soap

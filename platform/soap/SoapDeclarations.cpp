#include "platform/soap/SoapDeclarations.h"

#include "platform/core/Exceptions.h"

namespace orvex::soap {

namespace {
QStringList triples(const char* signature) {
    return QString::fromLatin1(signature).split(u' ', Qt::SkipEmptyParts);
}
}  // namespace

QList<Param> params(const char* signature) {
    QList<Param> out;
    for (const QString& t : triples(signature)) {
        const QStringList p = t.split(u':');
        if (p.size() < 2 || p.size() > 3) throw Error(QStringLiteral("Bad parameter declaration: %1").arg(t));
        Direction d = Direction::In;
        if (p.size() == 3) {
            if (p[2] == QLatin1String("inout"))
                d = Direction::InOut;
            else if (p[2] == QLatin1String("out"))
                d = Direction::Out;
            else
                throw Error(QStringLiteral("Bad parameter direction: %1").arg(t));
        }
        out.append({p[0], p[1], d});
    }
    return out;
}

Operation op(const char* name, const char* signature, const char* result) {
    return {QLatin1String(name), params(signature), QLatin1String(result)};
}

QList<FieldDecl> fields(const char* signature, bool optionalByKind) {
    QList<FieldDecl> out;
    for (const Param& p : params(signature)) {
        const bool optional = optionalByKind && (p.type == QLatin1String("string") || !isBuiltinType(p.type));
        out.append({p.name, p.type, optional, {}});
    }
    return out;
}

void setItemName(QList<FieldDecl>& fs, const char* field, const char* itemName) {
    for (FieldDecl& f : fs)
        if (f.name == QLatin1String(field)) {
            f.itemName = QLatin1String(itemName);
            return;
        }
    throw Error(QStringLiteral("No field %1 to name the items of").arg(QLatin1String(field)));
}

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

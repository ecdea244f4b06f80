#pragma once
// Short forms for declaring interfaces and types: a signature is a blank-separated list of
// "name:type", "name:type:inout" or "name:type:out".
#include "platform/soap/SoapRegistry.h"

namespace orvex::soap {

QList<Param> params(const char* signature);
Operation op(const char* name, const char* signature, const char* result = "");
// Fields in order; with optionalByKind every string, list and record field is optional.
QList<FieldDecl> fields(const char* signature, bool optionalByKind = false);
// Sets the item element name of a list field of a record.
void setItemName(QList<FieldDecl>& fields, const char* field, const char* itemName);

// The seven operations of the remote data-access protocol that every SOAP data-module server
// offers first (AS_ApplyUpdates ... AS_Execute).
QList<Operation> dataProviderOperations();

}  // namespace orvex::soap

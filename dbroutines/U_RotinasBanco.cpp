/*
 * Small database and form helpers for the module: most routines open a fresh Query on the
 * Data_Base alias through novaQuery, run one statement, read one field, and let the query be freed
 * on return. Failures are handled per routine: LogotipoEmpresa returns null, ProximoCodigo returns
 * 0, ProximoSequence rethrows as orvex::Error, and the rest let the query's exception through.
 * HabilitaControle switches a fixed set of entry controls between editable and read-only.
 * DataSetAlterado compares a dataset's fields with their old values, limited to the columns its
 * own write statement sets.
 */
#include "dbroutines/U_RotinasBanco.h"

#include <typeinfo>

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Controls.h"

using orvex::db::Query;

namespace {
// A query of its own on the module's alias, freed when the routine ends.
std::unique_ptr<Query> novaQuery(const QStringList& sql) {
    auto q = std::make_unique<Query>();
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->setSql(sql);
    return q;
}
}  // namespace

QDateTime DataHoraServidor() {
    auto q = novaQuery({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q->open();
    return q->fieldByName(QStringLiteral("Data")).asDateTime();
}

QString NomeEmpresa(double codigoEmpresa) {
    // The negated test also sends NaN, zero and negative codes to "<Todas>".
    if (!(codigoEmpresa > 0)) return QStringLiteral("<Todas>");
    auto q =
        novaQuery({QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q->paramByName(QStringLiteral("empresa")).setAsFloat(codigoEmpresa);
    q->open();
    // No such company gives an empty string, not "<Todas>"; a found name is upper-cased.
    if (q->isEmpty()) return QString();
    return q->fieldByName(QStringLiteral("NOME")).asString().toUpper();
}

// A failing query, a missing row, a null column and bytes that do not decode as BMP all give
// nullptr.
std::unique_ptr<QImage> LogotipoEmpresa() {
    try {
        auto q = novaQuery({QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA"),
                            QStringLiteral(" WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA")});
        q->open();
        if (q->isEmpty() || q->fieldByName(QStringLiteral("LOGOTIPO")).isNull()) return nullptr;
        auto image = std::make_unique<QImage>();
        if (!image->loadFromData(q->fieldByName(QStringLiteral("LOGOTIPO")).asBytes(), "BMP")) return nullptr;
        return image;
    } catch (...) {
        return nullptr;
    }
}

// The table, field, key and condition names are pasted into the SQL text, and only Valor is bound.
// For example, ("T","NOME","ID","ATIVO='S'",5) gives "SELECT NOME FROM T WHERE ID = :1" followed
// by a second line "AND (ATIVO='S')".
void BuscaCampo(const QString& NomeTabela, const QString& NomeCampo, const QString& CampoChave, const QString& Condicao,
                const QVariant& Valor, QVariant& Resultado) {
    QStringList sql{QStringLiteral("SELECT ") + NomeCampo + QStringLiteral(" FROM ") + NomeTabela +
                    QStringLiteral(" WHERE ") + CampoChave + QStringLiteral(" = :1")};
    if (!Condicao.isEmpty()) sql << QStringLiteral("AND (") + Condicao + QStringLiteral(")");
    auto q = novaQuery(sql);
    q->paramByName(QStringLiteral("1")).setValue(Valor);
    q->open();
    // An empty result gives an invalid QVariant; otherwise the result is the first column as text,
    // whatever its type.
    if (q->isEmpty())
        Resultado = QVariant();
    else
        Resultado = QVariant(q->field(0).asString());
}

QVariant EmpresaCorrente() {
    auto q = novaQuery({QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual")});
    q->open();
    return QVariant(q->fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

double ProximoSequence(const QString& nomeSequence) {
    const QString nome = nomeSequence.trimmed();
    // Any failure of the query, not only a missing sequence, is reported as "Sequence <name> não
    // existe!" with the trimmed name.
    try {
        auto q = novaQuery({QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL")});
        q->open();
        return q->fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (...) {
        throw orvex::Error(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

double ProximoCodigo(const QString& campo, const QString& tabela) {
    try {
        // NVL turns an empty table's null MAX into 0, so the first code is 1.
        auto q = novaQuery({QStringLiteral("SELECT NVL(MAX(") + campo.trimmed() +
                            QStringLiteral("),0)+1 SEQUENCIAL FROM ") + tabela.trimmed()});
        q->open();
        return q->fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (...) {
        // Any error gives 0, which a successful call on an empty table never returns.
        return 0;
    }
}

QColor CorSomenteLeitura() {
    return QColor(200, 200, 200);
}

void HabilitaControle(QWidget* controle, bool editavel) {
    using namespace orvex::ui;
    if (!controle) return;
    // typeid on the dereferenced pointer yields the widget's dynamic class.
    const std::type_info& t = typeid(*controle);
    // Only these exact classes are switched; a derived class is left alone.
    const bool conhecido = t == typeid(Edit) || t == typeid(DBEdit) || t == typeid(MaskEdit) || t == typeid(Memo) ||
                           t == typeid(DBMemo) || t == typeid(CxDateEdit) || t == typeid(CxDBDateEdit) ||
                           t == typeid(DBLookupComboBox) || t == typeid(DBDateEdit) || t == typeid(CxDBCalcEdit) ||
                           t == typeid(DBComboBox);
    if (!conhecido) return;
    auto* c = dynamic_cast<EntryControl*>(controle);
    const bool memo = t == typeid(Memo) || t == typeid(DBMemo);
    // Only enabling is done here: a read-only switch never disables the control, and a disabled
    // control stays disabled.
    if (editavel) controle->setEnabled(true);
    c->setReadOnlyState(!editavel);
    // Memos keep their tab stop even when read-only.
    c->setTabStop(editavel || memo);
    c->setColor(editavel ? QColor(Qt::white) : CorSomenteLeitura());
}

// Any nonzero value counts as editable.
void HabilitaControle(QWidget* controle, int editavel) {
    HabilitaControle(controle, editavel != 0);
}

namespace {
// The columns that the record's own write statement sets (its parameters other than OLD_ ones),
// upper-cased; empty when the query has no such statement, and then every column counts.
QStringList colunasGravadas(const Query* dataset) {
    using orvex::db::DataSetState;
    if (!dataset->updateObject) return {};
    // Insert state reads the insert statement; every other state reads the modify statement.
    const QStringList& sql =
        dataset->state() == DataSetState::Insert ? dataset->updateObject->insertSql : dataset->updateObject->modifySql;
    QStringList colunas;
    // For example, "UPDATE T SET DESCRICAO = :DESCRICAO WHERE ID = :OLD_ID" yields only DESCRICAO.
    for (const QString& p : orvex::db::sqlParamNames(sql.join(QLatin1Char('\n'))))
        if (!p.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) colunas << p.toUpper();
    return colunas;
}
}  // namespace

bool DataSetAlterado(Query* dataset) {
    using orvex::db::DataSetState;
    // A null, closed or empty dataset never counts as changed.
    if (!dataset || !dataset->active() || dataset->isEmpty()) return false;
    const DataSetState st = dataset->state();
    // Display-only columns (joined descriptions, placeholders) never make a record changed.
    const QStringList gravadas = colunasGravadas(dataset);
    for (int i = 0; i < dataset->fieldCount(); ++i) {
        const orvex::db::Field& f = dataset->field(i);
        if (!gravadas.isEmpty() && !gravadas.contains(f.fieldName().toUpper())) continue;
        // A blob counts by its modified flag in any state. In Edit state other fields compare
        // their text with the old value converted by the field's type. In Insert state any
        // non-null field counts. In any other state only blobs can make it true.
        if (f.isBlob()) {
            if (f.blobModified()) return true;
        } else if (st == DataSetState::Edit) {
            if (f.asString() != orvex::db::Field::toText(f.oldValue(), f.dataType())) return true;
        } else if (st == DataSetState::Insert) {
            if (!f.isNull()) return true;
        }
    }
    return false;
}

#pragma once
// A mapping table: an unsorted list of texts, each with an attached entry, duplicates allowed and
// kept in the order added. The list owns nothing: LiberaMapeamento frees the entries.
#include <QList>
#include <QString>

class TDeDadosParaJSON;

class TListaMapeamento {
public:
    struct Item {
        QString texto;
        TDeDadosParaJSON* entrada;
    };

    void Add(const QString& texto, TDeDadosParaJSON* entrada) { m_itens.append({texto, entrada}); }
    int Count() const { return int(m_itens.size()); }
    const QString& Texto(int i) const { return m_itens.at(i).texto; }
    TDeDadosParaJSON* Entrada(int i) const { return m_itens.at(i).entrada; }
    // The index of the first item with this text (case-sensitive), or -1.
    int IndexOf(const QString& texto) const;
    // The entry of the first item with this text, or nullptr.
    TDeDadosParaJSON* Busca(const QString& texto) const;
    const QList<Item>& Itens() const { return m_itens; }

private:
    QList<Item> m_itens;
};

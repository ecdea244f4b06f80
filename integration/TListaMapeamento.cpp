/*
 * Lookups by text over the mapping list: IndexOf scans in insertion order and takes the first
 * match, and Busca returns that item's entry or nullptr.
 */
#include "integration/TListaMapeamento.h"

int TListaMapeamento::IndexOf(const QString& texto) const {
    for (int i = 0; i < m_itens.size(); ++i)
        if (m_itens.at(i).texto == texto) return i;
    return -1;
}

TDeDadosParaJSON* TListaMapeamento::Busca(const QString& texto) const {
    const int i = IndexOf(texto);
    return i < 0 ? nullptr : m_itens.at(i).entrada;
}

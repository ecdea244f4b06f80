#pragma once
// The field mapping of the boleto service (PlugBoleto): five tables built when the module loads
// and released when it unloads.
#include "integration/TListaMapeamento.h"
#include "integration/UDeDadosParaJSON.h"

extern TListaMapeamento* MapeamentoTitulo;     // column name -> the boleto's properties (58 items)
extern TListaMapeamento* MapeamentoImpressao;  // column name -> the printing request (1 item)
extern TListaMapeamento* MapeamentoCedente;    // property name -> beneficiary registration (11 items)
extern TListaMapeamento* MapeamentoConta;      // property name -> bank account registration (10 items)
extern TListaMapeamento* MapeamentoConvenio;   // property name -> bank agreement registration (15 items)

// Builds the five tables; does nothing for the tables that already exist.
void CriaMapeamentoPlugBoleto();
// Frees one table and its entries and empties the variable; an empty variable is left alone.
void LiberaMapeamento(TListaMapeamento*& Tabela);
// Releases the five tables, in the order they were built.
void LiberaMapeamentoPlugBoleto();

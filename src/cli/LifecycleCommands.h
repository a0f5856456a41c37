#pragma once

class CliContext;

// remessas: the remittance history, or the titles of one remittance with
// their situation. situacao: marks titles of a remittance accepted,
// refused, paid or bought back, or reopens refused ones.
int runRemessas(CliContext& cli);
int runSituacao(CliContext& cli);

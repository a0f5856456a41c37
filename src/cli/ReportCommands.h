#pragma once

class CliContext;

// relatorio-titulos / relatorio-sacados: the reports' documents written to a PDF file.
int runRelatorioTitulos(CliContext& cli);
int runRelatorioSacados(CliContext& cli);

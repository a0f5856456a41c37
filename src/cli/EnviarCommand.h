#pragma once

class CliContext;

// varnel-cli enviar: sends the files of Pendentes by FTP, one line per file.
int runEnviar(CliContext& cli);

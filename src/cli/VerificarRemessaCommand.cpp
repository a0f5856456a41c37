// varnel-cli verificar-remessa: the check every CNAB 444 file passes before
// it leaves, for a file from anywhere.

#include "cli/CliContext.h"
#include "remittance/cnab/Cnab444Check.h"

#include <QDir>
#include <QFile>

int runVerificarRemessa(CliContext& cli)
{
    if (cli.args().size() != 2) {
        cli.err() << "Uso: varnel-cli verificar-remessa ARQUIVO" << Qt::endl;
        return 2;
    }
    const QString path = cli.args().at(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cli.err() << "Não foi possível ler o arquivo " << QDir::toNativeSeparators(path) << ": " << file.errorString()
                  << Qt::endl;
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const QVector<LayoutFinding> findings = Cnab444Check::verificar(bytes);
    if (findings.isEmpty()) {
        // Header and trailer apart, one line per title.
        cli.out() << "Arquivo CNAB 444 correto: " << bytes.count('\n') - 2 << " título(s)." << Qt::endl;
        return 0;
    }
    cli.out() << "O arquivo " << QDir::toNativeSeparators(path) << " tem " << findings.size()
              << " erro(s):" << Qt::endl;
    for (const LayoutFinding& f : findings)
        cli.out() << "  " << f.text() << Qt::endl;
    return 1;
}

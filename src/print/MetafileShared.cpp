/*
 * The one refusal both metafile readers give, its message naming the file's kind.
 */
#include "print/MetafileShared.h"

Error NotAMetafile(const char* kind)
{
    return Error { QStringLiteral("O arquivo não é um metarquivo %1 válido: está danificado ou é de outro tipo.")
                       .arg(QLatin1String(kind)),
        QString() };
}

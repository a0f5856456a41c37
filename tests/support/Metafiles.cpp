#include "support/Metafiles.h"

QString MetafileFixture(const QString& fileName)
{
    return QStringLiteral(VARNEL_METAFILE_DIR "/") + fileName;
}

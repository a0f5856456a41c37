/*
 * Fills the picture element with the loaded logo; on failure it empties the element and returns a
 * notice with the error's message and detail.
 */
#include "print/ReportLogo.h"

#include "print/BandedReport.h"
#include "print/PictureLoader.h"

QString LoadReportLogo(BandElement& picture)
{
    Result<Picture> logo = LoadLogo();
    if (!logo) {
        picture.design.picture = Picture();
        return QStringLiteral("A impressão sai sem o logotipo da empresa.\n%1\n%2")
            .arg(logo.error().message, logo.error().detail);
    }
    picture.design.picture = *logo;
    return QString();
}

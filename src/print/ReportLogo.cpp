#include "print/ReportLogo.h"

#include "common/PictureLoader.h"
#include "print/BandedReport.h"

Status LoadReportLogo(BandElement& picture)
{
    Result<QImage> logo = LoadLogo();
    if (!logo) {
        picture.design.picture = QImage();
        return logo.error();
    }
    picture.design.picture = *logo;
    return {};
}

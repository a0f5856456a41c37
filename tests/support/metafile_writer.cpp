// Writes the test logos with libUEMF, a real metafile writer: logo.emf and
// logo.wmf in the folder given, each an 80 x 40 mm drawing of 800 x 400
// logical units holding the same two shapes on no background:
//   a blue (#1F4E99) rectangle over the left half, (0,0)-(400,400);
//   a red (#C81E28) ellipse filling the right half, (400,0)-(800,400),
//   whose corners stay empty.
// Neither shape has an outline (a null pen). The tests read these colours
// and places back from the loaded pictures and the printed pages.
// It also writes bitmap.wmf: a 2 x 2 pixel bitmap stretched over the same
// frame, blue and red on top, green and magenta below, as logos scanned
// into a Windows drawing program are kept.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <uemf.h>
#include <uwmf.h>

namespace {

constexpr int kWidth = 800, kHeight = 400;

bool writeEmf(const std::string& path)
{
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    if (emf_start(path.c_str(), 16384, 4096, &et) != 0 || emf_htable_create(16, 16, &eht) != 0)
        return false;
    U_SIZEL deviceSize, deviceMm;
    U_RECTL bounds, frame;
    // A reference device of 10 pixels per millimetre; one logical unit is one pixel.
    device_size(210, 297, 10.0f, &deviceSize, &deviceMm);
    drawing_size(80, 40, 10.0f, &bounds, &frame);
    auto add
        = [et](char* record) { return record && emf_append(reinterpret_cast<PU_ENHMETARECORD>(record), et, 1) == 0; };
    uint32_t blue = 0, red = 0;
    const bool ok = add(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, deviceSize, deviceMm, 0))
        && add(U_EMRSETMAPMODE_set(U_MM_TEXT)) && add(U_EMRSETBKMODE_set(U_TRANSPARENT))
        && add(U_EMRSELECTOBJECT_set(U_NULL_PEN))
        && add(createbrushindirect_set(&blue, eht, logbrush_set(U_BS_SOLID, U_RGB(0x1f, 0x4e, 0x99), 0)))
        && add(selectobject_set(blue, eht))
        && add(U_EMRRECTANGLE_set(rectl_set(pointl_set(0, 0), pointl_set(kWidth / 2, kHeight))))
        && add(createbrushindirect_set(&red, eht, logbrush_set(U_BS_SOLID, U_RGB(0xc8, 0x1e, 0x28), 0)))
        && add(selectobject_set(red, eht))
        && add(U_EMRELLIPSE_set(rectl_set(pointl_set(kWidth / 2, 0), pointl_set(kWidth, kHeight))))
        && add(U_EMREOF_set(0, nullptr, et)) && emf_finish(et, eht) == 0;
    emf_free(&et);
    emf_htable_free(&eht);
    return ok;
}

// A placeable WMF of 80 x 40 mm whose window is kWidth x kHeight units:
// `draw(add, handles)` appends the drawing's records between the window's
// set-up and the end record, `add` appending one record.
template <class Draw> bool writePlaceableWmf(const std::string& path, Draw draw)
{
    WMFTRACK* wt = nullptr;
    WMFHANDLES* wht = nullptr;
    if (wmf_start(path.c_str(), 16384, 4096, &wt) != 0 || wmf_htable_create(16, 16, &wht) != 0)
        return false;
    // A placeable header: the picture's size in inches at 254 units per inch.
    U_PAIRF* size = U_PAIRF_set(80 / 25.4f, 40 / 25.4f);
    const bool header = wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(size, 254)), wt, 1) == 0;
    std::free(size);
    auto add = [wt](char* record) { return record && wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, 1) == 0; };
    const bool ok = header && add(U_WMRSETWINDOWORG_set(point16_set(0, 0)))
        && add(U_WMRSETWINDOWEXT_set(point16_set(kWidth, kHeight))) && draw(add, wht) && add(U_WMREOF_set())
        && wmf_finish(wt) == 0;
    wmf_free(&wt);
    wmf_htable_free(&wht);
    return ok;
}

bool writeWmf(const std::string& path)
{
    return writePlaceableWmf(path, [](auto add, WMFHANDLES* wht) {
        uint32_t pen = 0, blue = 0, red = 0;
        return add(U_WMRSETBKMODE_set(U_TRANSPARENT))
            && add(wcreatepenindirect_set(&pen, wht, U_PEN_set(U_PS_NULL, 1, U_RGB(0, 0, 0))))
            && add(wselectobject_set(pen, wht))
            && add(wcreatebrushindirect_set(&blue, wht, U_WLOGBRUSH_set(U_BS_SOLID, U_RGB(0x1f, 0x4e, 0x99), 0)))
            && add(wselectobject_set(blue, wht))
            && add(U_WMRRECTANGLE_set(U_RECT16_set(point16_set(0, 0), point16_set(kWidth / 2, kHeight))))
            && add(wcreatebrushindirect_set(&red, wht, U_WLOGBRUSH_set(U_BS_SOLID, U_RGB(0xc8, 0x1e, 0x28), 0)))
            && add(wselectobject_set(red, wht))
            && add(U_WMRELLIPSE_set(U_RECT16_set(point16_set(kWidth / 2, 0), point16_set(kWidth, kHeight))));
    });
}

bool writeBitmapWmf(const std::string& path)
{
    return writePlaceableWmf(path, [](auto add, WMFHANDLES*) {
        // Rows from the bottom, blue-green-red bytes, each row padded to 4 bytes.
        const char pixels[16]
            = { 0, char(255), 0, char(255), 0, char(255), 0, 0, char(255), 0, 0, 0, 0, char(255), 0, 0 };
        PU_BITMAPINFO info = bitmapinfo_set(bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 2835, 2835, 0, 0), nullptr);
        const bool ok = add(U_WMRSTRETCHDIB_set(point16_set(0, 0), point16_set(kWidth, kHeight), point16_set(0, 0),
            point16_set(2, 2), U_DIB_RGB_COLORS, U_SRCCOPY, info, sizeof pixels, pixels));
        std::free(info);
        return ok;
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "use: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!writeEmf(folder + "/logo.emf") || !writeWmf(folder + "/logo.wmf") || !writeBitmapWmf(folder + "/bitmap.wmf")) {
        std::fprintf(stderr, "could not write the metafiles into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

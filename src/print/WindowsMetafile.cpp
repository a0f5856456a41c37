// Windows metafiles (.wmf): libwmf's player runs the records and draws them
// through the QPainter device layer, as vectors on any painter.

#include "print/Metafile.h"
#include "print/MetafileShared.h"
#include "print/WmfPainterDevice.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <dlfcn.h>

namespace {

// libUEMF, which libemf2svg brings into the process, exports a wmf_free of
// its own for its WMF writer. libwmf's player calls wmf_free through the
// process's symbol table and crashes if it reaches libUEMF's: the link order
// puts libwmflite first, and this refuses WMF files rather than crash should
// that order ever change.
bool wmfPlayerUsable()
{
    static const bool usable = [] {
        Dl_info info;
        void* found = dlsym(RTLD_DEFAULT, "wmf_free");
        return found && dladdr(found, &info) != 0 && info.dli_fname
            && std::strstr(info.dli_fname, "libwmflite") != nullptr;
    }();
    return usable;
}

// One run of libwmf's player over the file: created, opened and scanned;
// play() then draws. The player keeps pointers into the bytes, which the
// caller keeps alive.
class WmfPlayer {
public:
    explicit WmfPlayer(const QByteArray& bytes)
    {
        wmfAPI_Options options;
        std::memset(&options, 0, sizeof options);
        options.function = WmfPainterDevice;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_lite_create(&m_api, flags, &options) != wmf_E_None || !m_api || !m_api->device_data
            || !m_api->font_data) {
            m_ok = false;
            return;
        }
        auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData()));
        m_ok = wmf_mem_open(m_api, data, long(bytes.size())) == wmf_E_None && wmf_scan(m_api, 0, &m_box) == wmf_E_None
            && m_api->err == wmf_E_None && m_box.BR.x > m_box.TL.x && m_box.BR.y > m_box.TL.y;
    }
    ~WmfPlayer()
    {
        if (m_api)
            wmf_lite_destroy(m_api);
    }
    WmfPlayer(const WmfPlayer&) = delete;
    WmfPlayer& operator=(const WmfPlayer&) = delete;

    bool ok() const { return m_ok; }
    QRectF box() const { return WmfRect(m_box.TL, m_box.BR); }

    // Plays the records onto the painter, already mapped to device units.
    bool play(QPainter& painter)
    {
        WmfCanvas* canvas = WmfCanvasOf(m_api);
        canvas->painter = &painter;
        canvas->box = box();
        const bool played = wmf_play(m_api, 0, &m_box) == wmf_E_None && m_api->err == wmf_E_None;
        canvas->painter = nullptr;
        return played;
    }

private:
    wmfAPI* m_api = nullptr;
    wmfD_Rect m_box {};
    bool m_ok = false;
};

class WmfDrawing final : public VectorDrawing {
public:
    WmfDrawing(QByteArray bytes, const QRectF& box)
        : m_bytes(std::move(bytes))
        , m_box(box)
    {
    }
    // Device units are points: 96 screen pixels to 72 of them.
    QSize size() const override { return (m_box.size() * 96.0 / 72.0).toSize().expandedTo(QSize(1, 1)); }
    void draw(QPainter& painter, const QRectF& target) const override
    {
        WmfPlayer player(m_bytes);
        if (!player.ok())
            return;
        painter.save();
        painter.translate(target.topLeft());
        painter.scale(target.width() / m_box.width(), target.height() / m_box.height());
        painter.translate(-m_box.topLeft());
        painter.setClipRect(m_box, Qt::IntersectClip);
        player.play(painter);
        painter.restore();
    }

private:
    QByteArray m_bytes;
    QRectF m_box;
};

} // namespace

Result<Picture> LoadWindowsMetafile(const QByteArray& contents)
{
    if (!wmfPlayerUsable())
        return Error { QStringLiteral("Este programa foi montado sem um leitor de metarquivos WMF utilizável."),
            QStringLiteral("wmf_free não vem de libwmflite") };
    QRectF box;
    {
        WmfPlayer player(contents);
        if (!player.ok())
            return NotAMetafile("WMF");
        // A full play once, so that a file that breaks while drawing is
        // refused now rather than on every page.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&probe);
        if (!player.play(painter))
            return NotAMetafile("WMF");
        box = player.box();
    }
    return Picture(std::shared_ptr<const VectorDrawing>(std::make_shared<WmfDrawing>(contents, box)));
}

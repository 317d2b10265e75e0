#include "platform/PdfExport.h"

#include "platform/Report.h"
#include "core/SaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace Report {
namespace {

// The sheets as Qt's PDF writer draws them. It knows only a title and a
// creator of the document information; the rest is completed afterwards.
QByteArray paintPdf(const TReport& report, const PdfExport& filter) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(filter.Title);
    writer.setCreator(filter.Creator);
    const QList<PreparedPage>& pages = report.PreparedPages();
    if (!pages.isEmpty())
        writer.setPageLayout(PageLayout(pages.first()));
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(PageLayout(pages.at(i)));
            writer.newPage();
        }
        PaintPage(painter, pages.at(i), writer.resolution() / 25.4);
    }
    painter.end();
    return bytes;
}

QPDFObjectHandle text(const QString& value) {
    return QPDFObjectHandle::newUnicodeString(value.toStdString());
}

// The document information and the viewer preferences, written by a PDF
// library rather than by patching bytes.
QByteArray completeInformation(const QByteArray& raw, const PdfExport& filter) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("report", raw.constData(), size_t(raw.size()));

    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Title", text(filter.Title));
    info.replaceKey("/Subject", text(filter.Subject));
    info.replaceKey("/Author", text(filter.Author));
    info.replaceKey("/Creator", text(filter.Creator));

    // Toolbar, menu bar and window controls shown; window neither fitted nor
    // centred; printed at its own size.
    QPDFObjectHandle prefs = QPDFObjectHandle::newDictionary();
    prefs.replaceKey("/HideToolbar", QPDFObjectHandle::newBool(false));
    prefs.replaceKey("/HideMenubar", QPDFObjectHandle::newBool(false));
    prefs.replaceKey("/HideWindowUI", QPDFObjectHandle::newBool(false));
    prefs.replaceKey("/FitWindow", QPDFObjectHandle::newBool(false));
    prefs.replaceKey("/CenterWindow", QPDFObjectHandle::newBool(false));
    prefs.replaceKey("/PrintScaling", QPDFObjectHandle::newName("/None"));
    pdf.getRoot().replaceKey("/ViewerPreferences", prefs);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
}

} // namespace

bool PdfExport::Export(const TReport& report, QString* reason) const {
    QByteArray bytes;
    try {
        bytes = completeInformation(paintPdf(report, *this), *this);
    } catch (const std::exception& e) {
        if (reason)
            *reason = QString::fromLocal8Bit(e.what());
        return false;
    }
    return SaveFile::Replace(FileName, bytes, KeepOff, reason);
}

} // namespace Report

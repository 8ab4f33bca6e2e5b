// The image page's long runs: measuring resolutions and reading pictures in, with the gallery
// pages the import writes.

#include "images/ImagePage.h"

#include "data/DataModule.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/LongRun.h"
#include "images/ImportRun.h"
#include "images/Pictures.h"
#include "images/Preview.h"
#include "images/ResolutionRun.h"
#include "images/SelectionGallery.h"
#include "images/Thumbnails.h"
#include "platform/CodePage.h"
#include "platform/CommandGuard.h"
#include "platform/Context.h"
#include "platform/FileUrl.h"
#include "platform/Folders.h"
#include "platform/OrdnixError.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>

#include <optional>

// ---------------------------------------------------------------------------------------------
// Resolution run

void ImagePage::Bildauflsungberechnen1Click()
{
    QList<SkippedPicture> skipped;
    // The run sits in its own method so that its scope guards (bar hidden, grid updates resumed)
    // have run before the report below opens its dialog.
    measureResolutions(skipped);
    // Once the window is back.
    SkippedPictures::report(m_context->dialogs, SkippedPictures::Run::Resolution, skipped);
}

void ImagePage::measureResolutions(QList<SkippedPicture>& skipped)
{
    TableObject* t = m_data->MSBild;
    // Reset before showing, so the bar never starts at a previous run's value.
    LMDProgress1->setValue(0);
    LMDProgress1->show();
    // Also after a failure: the grid repaints again, the controls are back and the bar goes.
    const auto hideBar = qScopeGuard([this] {
        LMDProgress1->hide();
        LMDProgress1->setValue(0);
    });
    // An inactive or empty table ends here, before the grid is frozen; the guard above still hides
    // the bar.
    if (!t->isActive() || t->isEmpty())
        return;
    t->first();
    cxGrid1->beginUpdate();
    // Declared after beginUpdate, so endUpdate pairs only with an update that began; guards end in
    // reverse order, so the grid resumes before the bar goes.
    const auto resume = qScopeGuard([this] { cxGrid1->endUpdate(); });
    QString last;
    // Taken before the run as the total for the cancel message; done counts the progress calls,
    // e.g. "37 of 120".
    const int count = t->recordCount();
    int done = 0;
    {
        // The inner scope ends the LongRun bracket before the cancel label and the picture reload
        // below.
        LongRun bracket({t}, this);
        ResolutionRun::Hooks hooks;
        hooks.progress = [this, &done](int percent) {
            ++done;
            LongRun::progress(LMDProgress1, percent);
        };
        hooks.cancelled = [] { return LongRun::cancelled(); };
        ResolutionRun run(t, hooks);
        run.run();
        // Copied out while the run object still exists; it ends with this scope.
        last = run.lastPicture();
        skipped = run.skipped();
    }
    if (LongRun::cancelled())
        showRunLabel(LongRun::cancelledText(QStringLiteral("Bildauflösung berechnen"), done, count,
                                            QStringLiteral("Bildern gemessen")));
    t->first();
    // The large picture, when shown, is the last one measured.
    if (rightArea() == RightArea::Picture && !last.isEmpty()) {
        // Decoded no larger than the decode box; a load error leaves the picture already shown in
        // place.
        Pictures::Loaded loaded = Pictures::loadPicture(last, largePictureDecodeBox());
        if (loaded.error.isEmpty())
            showLargePicture(std::move(loaded.image), loaded.size);
    }
}

// ---------------------------------------------------------------------------------------------
// Scan commands

void ImagePage::newopenClick()
{
    scanAll(true);
}

void ImagePage::OhneVorschauffnenalleDatenstze1Click()
{
    scanAll(false);
}

void ImagePage::ffnenselektierteDatenstze1Click()
{
    scanSelected(true);
}

void ImagePage::OhneVorschauffnenselektierteDatenstze1Click()
{
    scanSelected(false);
}

QStringList ImagePage::pickPictures(bool withPreview)
{
    Dialogs* dialogs = m_context->dialogs;
    // With preview, the picture dialog with the scan filter; without, the plain file dialog with
    // no title.
    return withPreview ? dialogs->openPictures(openDialogTitle(), Pictures::dialogFilter())
                       : dialogs->openFiles(QString());
}

const QString& ImagePage::tempFolder()
{
    // Set at every activation; decided again here, so that a command before the first activation,
    // or after the folder was removed meanwhile, writes only to a private place.
    QString& folder = m_context->values.TempFolder;
    folder = sessionTempFolder(m_context->paths.tempFolder);
    return folder;
}

void ImagePage::scanAll(bool withPreview)
{
    // Source 0 makes ImportRun list the files of pagePath's folder, so only the first picked file
    // counts: its folder is scanned whole.
    scan.GallerySource = 0;
    scan.ThumbnailFolderName = QStringLiteral("thumbnail");
    const QStringList picked = pickPictures(withPreview);
    if (picked.isEmpty())
        return;
    const QFileInfo chosen(picked.first());
    scan.ChosenFolder = chosen.absolutePath() + QLatin1Char('/');
    scan.ChosenFile = chosen.absoluteFilePath();
    scan.PictureFolder = QFileInfo(scan.ChosenFile).absolutePath() + QLatin1Char('/');
    // The thumbnail folder exists before the run writes into it.
    ensureFolder(scan.PictureFolder + scan.ThumbnailFolderName);
    CreateHTML1(scan.ChosenFolder + QLatin1String("image_1.htm"));
}

void ImagePage::scanSelected(bool withPreview)
{
    // Source 1 makes ImportRun read its list from daten.txt in the temp folder instead of the
    // folder.
    scan.GallerySource = 1;
    ListBox1->clear();
    scan.ThumbnailFolderName = QStringLiteral("thumbnail");
    const QStringList picked = pickPictures(withPreview);
    if (picked.isEmpty())
        return;
    QStringList names;
    // After the loop, ChosenFile and ChosenFolder hold the last picked file's values, and
    // PictureFolder follows from them.
    for (const QString& file : picked) {
        const QFileInfo info(file);
        names.append(info.fileName());
        scan.ChosenFile = info.absoluteFilePath();
        scan.ChosenFolder = info.absolutePath() + QLatin1Char('/');
    }
    // Sorted with the same collation the run uses, so the list box matches the gallery order.
    ImportRun::sortNames(names);
    ListBox1->addItems(names);
    scan.PictureFolder = QFileInfo(scan.ChosenFile).absolutePath() + QLatin1Char('/');
    ensureFolder(scan.PictureFolder + scan.ThumbnailFolderName);

    // tempFolder() sets values.TempFolder, the place ImportRun reads daten.txt from.
    CodePage::writeListFile(tempFolder() + QLatin1String("daten.txt"), names);
    CreateHTML1(scan.ChosenFolder + QLatin1String("image_1.htm"));
}

void ImagePage::CreateHTML1(const QString& pagePath)
{
    // Called for its side effect: scanAll never wrote the list file, yet the run writes its pages
    // under values.TempFolder.
    tempFolder();
    ImportRun::Hooks hooks;
    int done = 0;
    hooks.progress = [this, &done](int percent) {
        ++done;
        LongRun::progress(LMDProgress1, percent);
    };
    hooks.idle = [] { LongRun::repaint(); };
    // Each new thumbnail shows in Image1 while the run goes on.
    hooks.thumbnailMade = [this](const QImage& thumbnail) { Image1->setPixmap(QPixmap::fromImage(thumbnail)); };
    hooks.cancelled = [] { return LongRun::cancelled(); };
    // SpinEdit1 gives the pictures per gallery page.
    ImportRun run(m_data->MSBild, scan, m_context->values, SpinEdit1->value(), hooks);

    LMDProgress1->setValue(0);
    LMDProgress1->show();
    {
        // Also after a failure: once the grid and the cursor are back, the bar goes and the
        // preview shows the current record again.
        const auto finish = qScopeGuard([this] {
            LMDProgress1->hide();
            showCurrentRow();
        });
        LongRun bracket({m_data->MSBild}, this);
        run.CreateHTML1(pagePath);
    }
    // E.g. 3 found again gives ", davon 3 wiedergefunden"; none gives an empty suffix.
    const QString found =
        run.foundAgain() > 0 ? QStringLiteral(", davon %1 wiedergefunden").arg(run.foundAgain()) : QString();
    if (LongRun::cancelled())
        showRunLabel(LongRun::cancelledText(QStringLiteral("Einlesen"), done, scan.GalleryFileCount,
                                            QStringLiteral("Bildern eingelesen")) +
                     found);
    else if (!found.isEmpty())
        showRunLabel(QStringLiteral("Einlesen: %1 Bilder eingelesen").arg(scan.GalleryFileCount) + found);
    // Reached only when the run did not throw; a failure leaves here before any report.
    SkippedPictures::report(m_context->dialogs, SkippedPictures::Run::Import, run.skipped());
}

void ImagePage::showRunLabel(const QString& text)
{
    // No label found means nothing is shown.
    if (QLabel* label = LongRun::runLabel(this))
        label->setText(text);
}

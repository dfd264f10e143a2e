// STAND-IN for the add-URL dialog CAddUrlUi (branch `dialogs`): delete when the real one is
// merged.
#include "standin/addurlstandin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "globals.h"
#include "platform/appinfo.h"
#include "platform/config.h"
#include "platform/sizetext.h"
#include "platform/systemproxy.h"

CAddUrlUi::CAddUrlUi(const QString& text, QWidget* parent, Qt::WindowFlags)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Add a URL"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(tr("Paste the video page address(es), one per line:"), this));
    m_urls = new QPlainTextEdit(text, this);
    box->addWidget(m_urls);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("Save to:"), this));
    // g_Config may be null: the folder then starts empty and go() does not store it.
    m_folder = new QLineEdit(g_Config ? g_Config->GetSavePath() : QString(), this);
    folderRow->addWidget(m_folder);
    box->addLayout(folderRow);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* later = new QPushButton(tr("Download later"), this);
    auto* now = new QPushButton(tr("Download now"), this);
    now->setDefault(true);
    row->addWidget(later);
    row->addWidget(now);
    box->addLayout(row);
    // The mode reaches the receiver as nDownLoadNow: 1 for "Download now", -1 for "Download
    // later".
    connect(now, &QPushButton::clicked, this, [this] { go(1); });
    connect(later, &QPushButton::clicked, this, [this] { go(-1); });
    // A string-based connection, checked only at run time: a parent without a DownloadVideoFile
    // slot of exactly these argument types is not connected, and pressing a button then starts
    // nothing.
    if (parent)
        connect(this,
                SIGNAL(sglDownloadVideo(QStringList, Profile_Desc, QString, QString, int, bool)),
                parent,
                SLOT(DownloadVideoFile(QStringList, Profile_Desc, QString, QString, int, bool)));
    resize(480, 220);
}

void CAddUrlUi::go(int mode)
{
    const QString text = m_urls->toPlainText().trimmed();
    if (text.isEmpty()) return;
    // Any whitespace separates addresses, so two on one line split as well; a blank box returns
    // above and leaves the dialog open.
    const QStringList list = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // The folder is stored before the signal is sent, even when unchanged.
    if (g_Config) g_Config->SetSavePath(m_folder->text());
    emit sglDownloadVideo(list, Profile_Desc(), m_folder->text(), tr("Original format"), mode,
                          true);
    // The dialog closes as accepted only after the signal has been emitted; with the parent on the
    // same thread, its slot has already run.
    accept();
}

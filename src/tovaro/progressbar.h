#pragma once
// CProgressBar: a picture-drawn bar of 0..10000 (hundredths of a percent), filled with the
// download or the conversion picture.

#include <QPixmap>
#include <QProgressBar>

class CProgressBar : public QProgressBar {
    Q_OBJECT
public:
    CProgressBar(const QString& back, const QString& download, const QString& convert,
                 QWidget* parent = nullptr);

    void setProgressValue(int value);  // stores min(value, maximum) and repaints on a change
    int getProgressValue() const { return m_value; }
    void setDownloadState(bool download);  // true: download fill; false: conversion fill
    bool isDownloadState() const { return m_download; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_back, m_downFill, m_convertFill;
    int m_value = 0;
    bool m_download = true;
};

#pragma once

#include <QLabel>

// A label that looks and acts like a hyperlink: underlined, in the hyperlink colour, a pointing
// hand under the mouse, and a press opens NavigationUrl in the browser.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget *parent = nullptr);
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

    QString NavigationUrl() const { return m_navigationUrl; }
    void SetNavigationUrl(const QString &url) { m_navigationUrl = url; }

    // Only web addresses (http, https) are handed to the browser.
    static bool isWebAddress(const QString &url);

Q_SIGNALS:
    // After every press, whether or not an address was opened.
    void Clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_navigationUrl;
    bool m_opened = false;
};

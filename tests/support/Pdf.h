// A PDF written by the tests: one page per list of lines, in Helvetica with WinAnsi encoding
// (the text given in Windows-1252), each line a text line of its own; the cross-reference
// table with the objects' real offsets, as a PDF writer makes it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velmarin::test {

inline std::string ScriviPdf(const std::vector<std::vector<std::string>>& pagine) {
    std::vector<std::string> oggetti;
    const std::size_t n = pagine.size();
    std::string kids;
    for (std::size_t i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    oggetti.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    oggetti.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    oggetti.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < n; ++i) {
        std::string flusso = "BT /F1 12 Tf 14 TL 72 720 Td\n";
        for (const std::string& riga : pagine[i]) {
            std::string t;
            for (char c : riga) {
                if (c == '(' || c == ')' || c == '\\') t += '\\';
                t += c;
            }
            flusso += "(" + t + ") Tj T*\n";
        }
        flusso += "ET";
        oggetti.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        oggetti.push_back("<< /Length " + std::to_string(flusso.size()) + " >>\nstream\n" + flusso +
                          "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> posizioni;
    for (std::size_t i = 0; i < oggetti.size(); ++i) {
        posizioni.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + oggetti[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(oggetti.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t p : posizioni) {
        char riga[32];
        std::snprintf(riga, sizeof riga, "%010zu 00000 n \n", p);
        pdf += riga;
    }
    pdf += "trailer\n<< /Size " + std::to_string(oggetti.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace velmarin::test

#pragma once
// TextParser: the tokenizer of small hand-edited text files (the edition text
// table's ".txt" files). It reads the file line by line and hands out tokens:
// decimal numbers, words, single delimiter characters and delimited strings
// with escapes, skipping white space and "//" comments between tokens.
//
// It is a UUFile opened for reading on construction, with a line buffer on top.
// Every failure is a result (false); syntax problems also go to Report, which
// shows and logs nothing. The text is taken in the system code page as it is:
// a double-byte character inside a delimited string is copied whole, its
// second byte never taken for the delimiter or a backslash.
//
// Threads: used by one thread at a time; it owns its file and buffers.

#include "foundation/UUFile.h"

#include <cstdint>

class TextParser : public UUFile {
public:
    static constexpr int32_t kLineCapacity = 1024;

    // Opens directory + name for reading; IsOpen tells whether it opened.
    TextParser(const UUDirectory& directory, const char* name);
    // Closes the file when it is open.
    ~TextParser() override;

    // The position has reached the end of the current line (also before the
    // first line).
    bool AtEndOfLine() const;
    // At the end of the line and no byte of the file is left to read. A file
    // whose stream has failed has nothing left to read either.
    bool AtEndOfFile() const;

    // Reads the next line into the line buffer; false at the end of the file or
    // when the stream has failed.
    bool ReadLine();
    // The character at the position, which advances; false at the end of the line.
    bool ReadChar(char& out);
    // Like ReadChar, reading further lines first while at the end of a line;
    // false at the end of the file.
    bool NextChar(char& out);
    // Skips white space and "//" comments, across lines; false only at the end
    // of the file.
    bool SkipSpace();
    // SkipSpace, then NextChar: true when it is the delimiter.
    bool ExpectDelimiter(char delimiter);
    // A decimal number of 0 to 4294967295; false (out 0) when no digit stands
    // here or the number does not fit 32 bits.
    bool ReadNumber(uint32_t& out);
    // A word: a letter, then letters, digits and underscores; at most
    // size - 1 of them are kept.
    bool ReadWord(char* buffer, int32_t size);
    // A text between two delimiters on one line, with the escapes \n, \r, \t
    // and backslash-delimiter; at most size - 3 bytes are copied.
    bool ReadQuoted(char delimiter, char* buffer, int32_t size);

    // The report of a syntax problem: shows and logs nothing; the results of
    // the operations carry the failure. It only keeps the message (a text of
    // static storage), so that a caller or a test can tell what went wrong.
    void Report(const char* message);
    // The last message reported; null while there was none.
    const char* LastReport() const { return fLastReport; }

    uint16_t LineNumber() const { return fLineNumber; }

private:
    // The next byte of the file, through a read-ahead buffer; false when the
    // file is exhausted or the read failed (the stream's error word says which).
    bool ReadFileByte(char& out);

    char fLine[kLineCapacity + 1];
    uint16_t fLineNumber = 0;
    int16_t fPosition = -1;
    int16_t fLength = -1;
    int32_t fFileSize = -1;
    const char* fLastReport = nullptr;
    // Bytes of the file consumed so far (the file's position as the parser
    // sees it) and the read-ahead buffer.
    int32_t fConsumed = 0;
    int32_t fAheadStart = 0;
    int32_t fAheadCount = 0;
    char fAhead[4096];
};

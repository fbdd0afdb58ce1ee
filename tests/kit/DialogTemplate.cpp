#include "tests/kit/DialogTemplate.h"
#include <cctype>
#include <cstring>

namespace qxtest {

namespace {

// Walks the template's words; every read is checked against its end.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }

    WORD Word()
    {
        WORD value = 0;
        Bytes(&value, sizeof value);
        return value;
    }
    DWORD Dword()
    {
        DWORD value = 0;
        Bytes(&value, sizeof value);
        return value;
    }
    short Short() { return static_cast<short>(Word()); }

    // A null-terminated wide string, as ANSI.
    std::string Text()
    {
        std::wstring wide;
        for (WORD c = Word(); m_ok && c != 0; c = Word())
            wide.push_back(static_cast<wchar_t>(c));
        return Ansi(wide);
    }

    // None, an ordinal (0xFFFF and a number) or a string.
    std::string NameOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        if (m_pos + 2 > m_size) {
            m_ok = false;
            return {};
        }
        WORD first;
        memcpy(&first, m_data + m_pos, 2);
        if (first == 0) {
            m_pos += 2;
            return {};
        }
        if (first == 0xFFFF) {
            m_pos += 2;
            *ordinal = Word();
            return {};
        }
        return Text();
    }

    void AlignToDword() { m_pos = (m_pos + 3) & ~static_cast<size_t>(3); }
    void Skip(size_t bytes)
    {
        if (m_pos + bytes > m_size)
            m_ok = false;
        else
            m_pos += bytes;
    }

private:
    void Bytes(void* out, size_t count)
    {
        if (!m_ok || m_pos + count > m_size) {
            m_ok = false;
            return;
        }
        memcpy(out, m_data + m_pos, count);
        m_pos += count;
    }
    static std::string Ansi(const std::wstring& wide)
    {
        if (wide.empty())
            return {};
        int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], bytes, nullptr, nullptr);
        text.resize(static_cast<size_t>(bytes) - 1);
        return text;
    }

    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

std::string PredefinedClass(WORD ordinal)
{
    switch (ordinal) {
    case 0x80: return "button";
    case 0x81: return "edit";
    case 0x82: return "static";
    case 0x83: return "listbox";
    case 0x84: return "scrollbar";
    case 0x85: return "combobox";
    default: return "#" + std::to_string(ordinal);
    }
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool ReadDialogTemplate(HMODULE module, int id, DialogTemplate* out, std::string* error)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!data) {
        *error = "no dialog resource " + std::to_string(id);
        return false;
    }
    TemplateReader reader(data, SizeofResource(module, resource));
    if (reader.Word() != 1 || reader.Word() != 0xFFFF) {
        *error = "dialog " + std::to_string(id) + " is not an extended template";
        return false;
    }
    DialogTemplate dialog;
    reader.Dword();  // help id
    dialog.exStyle = reader.Dword();
    dialog.style = reader.Dword();
    WORD count = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.cx = reader.Short();
    dialog.cy = reader.Short();
    WORD ordinal;
    reader.NameOrOrdinal(&ordinal);  // menu
    reader.NameOrOrdinal(&ordinal);  // window class
    dialog.caption = reader.Text();
    if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
        dialog.pointSize = reader.Word();
        reader.Word();   // weight
        reader.Word();   // italic and character set
        dialog.font = reader.Text();
    }
    for (WORD i = 0; i < count && reader.Ok(); i++) {
        reader.AlignToDword();
        DialogItem item;
        reader.Dword();  // help id
        item.exStyle = reader.Dword();
        item.style = reader.Dword();
        item.x = reader.Short();
        item.y = reader.Short();
        item.cx = reader.Short();
        item.cy = reader.Short();
        // -1 may be stored in 16 or in 32 bits.
        item.id = static_cast<short>(LOWORD(reader.Dword()));
        std::string className = reader.NameOrOrdinal(&ordinal);
        item.className = ordinal ? PredefinedClass(ordinal) : Lower(className);
        item.text = reader.NameOrOrdinal(&ordinal);
        reader.Skip(reader.Word());  // creation data
        dialog.items.push_back(item);
    }
    if (!reader.Ok()) {
        *error = "dialog " + std::to_string(id) + " ends inside its template";
        return false;
    }
    *out = dialog;
    return true;
}

std::string ReadStringResource(HMODULE module, int id)
{
    char text[1024];
    int length = LoadStringA(module, static_cast<UINT>(id), text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

}  // namespace qxtest

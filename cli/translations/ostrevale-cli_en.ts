<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>IMGClass</name>
    <message>
        <source>打开 </source>
        <translation>opening </translation>
    </message>
    <message>
        <source> 失败</source>
        <translation> failed</translation>
    </message>
    <message>
        <source>IMG目录 </source>
        <translation>IMG directory </translation>
    </message>
    <message>
        <source> 大小不合法</source>
        <translation> has an invalid size</translation>
    </message>
    <message>
        <source>IMG文件 </source>
        <translation>IMG file </translation>
    </message>
    <message>
        <source> 格式不受支持</source>
        <translation> has an unsupported format</translation>
    </message>
    <message>
        <source>创建 </source>
        <translation>creating </translation>
    </message>
    <message>
        <source> 以只读方式打开，不能修改</source>
        <translation> is open read-only and cannot be changed</translation>
    </message>
    <message>
        <source> 正被另一个程序使用</source>
        <translation> is in use by another program</translation>
    </message>
    <message>
        <source> 不能同时作为数据文件和目录文件</source>
        <translation> cannot be both the data file and the directory file</translation>
    </message>
    <message>
        <source> 是目录文件，请打开 </source>
        <translation> is a directory file; open </translation>
    </message>
    <message>
        <source>创建临时文件失败</source>
        <translation>a temporary file cannot be created</translation>
    </message>
    <message>
        <source>读取 </source>
        <translation>reading </translation>
    </message>
    <message>
        <source>写入 </source>
        <translation>writing </translation>
    </message>
    <message>
        <source>IMG版本 </source>
        <translation>IMG version </translation>
    </message>
    <message>
        <source> 不受支持</source>
        <translation> is not supported</translation>
    </message>
    <message>
        <source>目标 </source>
        <translation>target </translation>
    </message>
    <message>
        <source> 是源IMG文件</source>
        <translation> is the source IMG file</translation>
    </message>
    <message>
        <source>文件 </source>
        <translation>file </translation>
    </message>
    <message>
        <source> 已存在</source>
        <translation> already exists</translation>
    </message>
    <message>
        <source>访问输出文件夹失败</source>
        <translation>the output folder cannot be accessed</translation>
    </message>
    <message>
        <source>源IMG文件 </source>
        <translation>source IMG file </translation>
    </message>
    <message>
        <source> 与目标相同</source>
        <translation> is the same as the target</translation>
    </message>
    <message>
        <source>文件名 </source>
        <translation>file name </translation>
    </message>
    <message>
        <source> 太大</source>
        <translation> is too large</translation>
    </message>
    <message>
        <source> 太长</source>
        <translation> is too long</translation>
    </message>
    <message>
        <source> 不合法</source>
        <translation> is not valid</translation>
    </message>
    <message numerus="yes">
        <source>导入 %n 个文件</source>
        <translation>
            <numerusform>import of %n file</numerusform>
            <numerusform>import of %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>复制 %n 个条目</source>
        <translation>
            <numerusform>copy of %n entry</numerusform>
            <numerusform>copy of %n entries</numerusform>
        </translation>
    </message>
    <message>
        <source>替换 %1</source>
        <translation>replacement of %1</translation>
    </message>
    <message numerus="yes">
        <source>删除 %n 个条目</source>
        <translation>
            <numerusform>deletion of %n entry</numerusform>
            <numerusform>deletion of %n entries</numerusform>
        </translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>rename</translation>
    </message>
    <message>
        <source>重命名 %1 → %2</source>
        <translation>rename of %1 to %2</translation>
    </message>
</context>
<context>
    <name>RwText</name>
    <message>
        <source>没有第 %1 号条目</source>
        <translation>no entry %1</translation>
    </message>
    <message>
        <source>条目的 %1 字节太多, 无法一次读入</source>
        <translation>the entry&apos;s %1 bytes are too many to read at once</translation>
    </message>
    <message>
        <source>读取 %1 失败</source>
        <translation>reading %1 failed</translation>
    </message>
    <message>
        <source>它的数据块(%1 字节)超出了条目的末尾(%2 字节)</source>
        <translation>its chunk of %1 bytes runs past the end of the entry (%2 bytes)</translation>
    </message>
    <message>
        <source>它不是%1</source>
        <translation>it is not a %1</translation>
    </message>
    <message>
        <source>字节 %1 处的贴图名称没有结尾的零字节</source>
        <translation>the texture name at byte %1 has no zero byte</translation>
    </message>
    <message>
        <source>模型(Clump)</source>
        <translation>Clump</translation>
    </message>
    <message>
        <source>没有可写的像素</source>
        <translation>no pixels to write</translation>
    </message>
    <message>
        <source>libpng 无法启动</source>
        <translation>libpng cannot start</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>the write failed</translation>
    </message>
    <message>
        <source>字节 %1 处的数据块头不完整(父数据块只剩 %2 字节)</source>
        <translation>the chunk header at byte %1 is cut short (%2 bytes left of its parent)</translation>
    </message>
    <message>
        <source>字节 %2 处的数据块 0x%1 声称有 %3 字节, 超出了在字节 %4 结束的父数据块</source>
        <translation>the chunk 0x%1 at byte %2 claims %3 bytes and runs past its parent, which ends at byte %4</translation>
    </message>
    <message>
        <source>%1 是 %2 平台的, 无法解码</source>
        <translation>%1 is for the %2, which is not decoded</translation>
    </message>
    <message>
        <source>%1 的格式是 %2, 无法解码</source>
        <translation>%1 has format %2, which is not decoded</translation>
    </message>
    <message>
        <source>%1 没有任何级别</source>
        <translation>%1 has no levels</translation>
    </message>
    <message>
        <source>%1 没有第 %2 级</source>
        <translation>%1 has no level %2</translation>
    </message>
    <message>
        <source>%1: 像素 %2,%3 使用调色板索引 %4, 而调色板只有 %5 种颜色</source>
        <translation>%1: pixel %2,%3 uses palette index %4, the palette has %5 colours</translation>
    </message>
    <message>
        <source>贴图字典</source>
        <translation>Texture Dictionary</translation>
    </message>
    <message>
        <source>字典中没有结构数据块</source>
        <translation>the dictionary holds no struct</translation>
    </message>
    <message>
        <source>字典的开头不是它 4 字节的结构数据块</source>
        <translation>the dictionary does not begin with its struct of 4 bytes</translation>
    </message>
    <message>
        <source>它的结构记录了 %1 个贴图, 实际有 %2 个</source>
        <translation>its struct counts %1 textures, it holds %2</translation>
    </message>
    <message>
        <source>无法打开输出文件夹 &apos;%1&apos;</source>
        <translation>the output folder &apos;%1&apos; cannot be opened</translation>
    </message>
    <message>
        <source>无法创建 %1</source>
        <translation>%1 cannot be created</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>字节 %1 处的贴图中没有结构数据块</source>
        <translation>the texture native at byte %1 holds no struct</translation>
    </message>
    <message>
        <source>字节 %1 处的贴图以数据块 0x%2 开头, 而不是结构数据块</source>
        <translation>the texture native at byte %1 begins with chunk 0x%2, not a struct</translation>
    </message>
    <message>
        <source>字节 %1 处的贴图超出了它的数据块: 它的结构只有 %2 字节</source>
        <translation>the texture native at byte %1 runs past its chunk: its struct has %2 bytes</translation>
    </message>
    <message>
        <source>字节 %1 处的贴图超出了它的数据块: 它的头部需要 %2 字节, 它的结构只有 %3 字节</source>
        <translation>the texture native at byte %1 runs past its chunk: its header needs %2 bytes, its struct has %3</translation>
    </message>
    <message>
        <source>字节 %1 处的贴图: 它的名称没有结尾的零字节</source>
        <translation>the texture native at byte %1: its name has no zero byte</translation>
    </message>
    <message>
        <source>%1: 它的遮罩名称没有结尾的零字节</source>
        <translation>%1: its mask name has no zero byte</translation>
    </message>
    <message>
        <source>它的头部需要 %1 字节, 它的结构只有 %2 字节</source>
        <translation>its header needs %1 bytes, its struct has %2</translation>
    </message>
    <message>
        <source>%1 声称大小为 %2x%3</source>
        <translation>%1 claims a size of %2x%3</translation>
    </message>
    <message>
        <source>%1 声称没有任何级别</source>
        <translation>%1 claims no levels</translation>
    </message>
    <message>
        <source>它在结构字节 %2 处的 %1 字节调色板, 而结构只有 %3 字节</source>
        <translation>its palette of %1 bytes at byte %2 of its struct, which has %3</translation>
    </message>
    <message>
        <source>它在结构字节 %2 处的第 %1 级大小, 而结构只有 %3 字节</source>
        <translation>the size of level %1 at byte %2 of its struct, which has %3</translation>
    </message>
    <message>
        <source>第 %1 级在结构字节 %3 处声称有 %2 字节, 而结构只有 %4 字节</source>
        <translation>level %1 claims %2 bytes at byte %3 of its struct, which has %4</translation>
    </message>
    <message>
        <source>%1 超出了它的数据块: %2</source>
        <translation>%1 runs past its chunk: %2</translation>
    </message>
    <message>
        <source>压缩 %1</source>
        <translation>compression %1</translation>
    </message>
    <message>
        <source>光栅格式 0x%1</source>
        <translation>raster 0x%1</translation>
    </message>
    <message>
        <source>平台 %1</source>
        <translation>platform %1</translation>
    </message>
    <message>
        <source>贴图 &apos;%1&apos;</source>
        <translation>texture &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1: 第 %2 级只有 %3 字节, %4x%5 %6 需要 %7 字节</source>
        <translation>%1: level %2 holds %3 bytes, %4x%5 %6 needs %7</translation>
    </message>
</context>
</TS>

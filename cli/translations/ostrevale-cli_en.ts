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
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>MenuAdder</name>
    <message>
        <source>Настройки 3D cцены</source>
        <translation>Настройки 3D сцены</translation>
    </message>
</context>
<context>
    <name>SceneDocument</name>
    <message>
        <source>загрузчик сцены не прочтет такой файл (%1)</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SynWindow</name>
    <message>
        <source>Настройки</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файла с именем '%1' не найден. Пожалуйста, выберите правильный файл в ОРВЕКС!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Документ не может быть прочитан! Возможно, неправильный формат данных.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Широта</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Долгота</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Высота</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>град</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save File</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл '%1': %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл сохранён: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>XML files (*.xml);; ic files (*.ic)</source>
        <translation>Файлы XML (*.xml);; файлы ИС (*.ic)</translation>
    </message>
</context>
<context>
    <name>SynWindowClass</name>
    <message>
        <source>Настройки</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Окно</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Смещение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>м</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Поворот</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Курс</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>град</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Тангаж</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Крен</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Наблюдатель</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Широта</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Долгота</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Высота</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Смотреть от </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Смотреть к</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Окружение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Режим сетки</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Информация о наблюдателе </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Включено</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Время</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Сохранить </source>
        <translation type="unfinished" />
    </message>
</context>
</TS>

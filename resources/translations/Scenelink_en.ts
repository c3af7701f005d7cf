<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>MenuAdder</name>
    <message>
        <source>Настройки 3D cцены</source>
        <translation>3D scene settings</translation>
    </message>
</context>
<context>
    <name>SceneDocument</name>
    <message>
        <source>загрузчик сцены не прочтет такой файл (%1)</source>
        <translation>the scene loader would not read such a file (%1)</translation>
    </message>
</context>
<context>
    <name>SynWindow</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Файла с именем '%1' не найден. Пожалуйста, выберите правильный файл в ОРВЕКС!</source>
        <translation>File '%1' not found. Please choose a valid file in ORVEX!</translation>
    </message>
    <message>
        <source>Документ не может быть прочитан! Возможно, неправильный формат данных.</source>
        <translation>The document cannot be read! The data format may be wrong.</translation>
    </message>
    <message>
        <source>Широта</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Долгота</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Высота</source>
        <translation>Altitude</translation>
    </message>
    <message>
        <source>град</source>
        <translation>deg</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл '%1': %2</source>
        <translation>Could not save file '%1': %2</translation>
    </message>
    <message>
        <source>Файл сохранён: %1</source>
        <translation>File saved: %1</translation>
    </message>
    <message>
        <source>XML files (*.xml);; ic files (*.ic)</source>
        <translation>XML files (*.xml);; IC files (*.ic)</translation>
    </message>
</context>
<context>
    <name>SynWindowClass</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Окно</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Смещение</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>м</source>
        <translation>m</translation>
    </message>
    <message>
        <source>Поворот</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>Курс</source>
        <translation>Course</translation>
    </message>
    <message>
        <source>град</source>
        <translation>deg</translation>
    </message>
    <message>
        <source>Тангаж</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>Крен</source>
        <translation>Roll</translation>
    </message>
    <message>
        <source>Наблюдатель</source>
        <translation>Observer</translation>
    </message>
    <message>
        <source>Широта</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Долгота</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Высота</source>
        <translation>Altitude</translation>
    </message>
    <message>
        <source>Смотреть от </source>
        <translation>Look from </translation>
    </message>
    <message>
        <source>Смотреть к</source>
        <translation>Look at</translation>
    </message>
    <message>
        <source>Окружение</source>
        <translation>Environment</translation>
    </message>
    <message>
        <source>Режим сетки</source>
        <translation>Wireframe mode</translation>
    </message>
    <message>
        <source>Информация о наблюдателе </source>
        <translation>Observer information </translation>
    </message>
    <message>
        <source>Включено</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Сохранить </source>
        <translation>Save </translation>
    </message>
</context>
</TS>

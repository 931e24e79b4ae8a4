<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>EventLogRecord</name>
    <message>
        <source>Изменение адреса на </source>
        <translation>Address changed to </translation>
    </message>
    <message>
        <source>Изменение протокола на LLS</source>
        <translation>Protocol changed to LLS</translation>
    </message>
    <message>
        <source>Изменение протокола на ModBUS</source>
        <translation>Protocol changed to ModBUS</translation>
    </message>
    <message>
        <source>Изменение скорости на </source>
        <translation>Baud rate changed to </translation>
    </message>
    <message>
        <source>Изменение калибровки полный бак на </source>
        <translation>Full tank calibration changed to </translation>
    </message>
    <message>
        <source>Изменение калибровки пустой бак на </source>
        <translation>Empty tank calibration changed to </translation>
    </message>
    <message>
        <source>Изменение время усреднения на </source>
        <translation>Averaging time changed to </translation>
    </message>
    <message>
        <source>Изменение флагов на </source>
        <translation>Flags changed to </translation>
    </message>
    <message>
        <source>Изменение типа усреднения на скользящее среднее</source>
        <translation>Averaging type changed to moving average</translation>
    </message>
    <message>
        <source>Изменение типа усреднения на экспоненциальное</source>
        <translation>Averaging type changed to exponential</translation>
    </message>
    <message>
        <source>Изменение выходной частоты полного бака на </source>
        <translation>Full tank output frequency changed to </translation>
    </message>
    <message>
        <source>Изменение выходной частоты пустого бака на </source>
        <translation>Empty tank output frequency changed to </translation>
    </message>
    <message>
        <source>Изменение пароля</source>
        <translation>Password changed</translation>
    </message>
    <message>
        <source>Отключение bluetooth</source>
        <translation>Bluetooth disabled</translation>
    </message>
    <message>
        <source>Включение bluetooth</source>
        <translation>Bluetooth enabled</translation>
    </message>
    <message>
        <source>Отключение термокомпенсации</source>
        <translation>Thermal compensation disabled</translation>
    </message>
    <message>
        <source>Включение термокомпенсации</source>
        <translation>Thermal compensation enabled</translation>
    </message>
    <message>
        <source>попугаи</source>
        <translation>conventional units</translation>
    </message>
    <message>
        <source>литры</source>
        <translation>litres</translation>
    </message>
    <message>
        <source>проценты</source>
        <translation>percent</translation>
    </message>
    <message>
        <source>неизвестный</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Изменение выходного формата на </source>
        <translation>Output format changed to </translation>
    </message>
    <message>
        <source>Изменение калибровки иклинометра</source>
        <translation>Inclinometer calibration changed</translation>
    </message>
    <message>
        <source>Изменение режима частотного выхода на частоту</source>
        <translation>Frequency output mode changed to frequency</translation>
    </message>
    <message>
        <source>Изменение режима частотного выхода на ШИМ</source>
        <translation>Frequency output mode changed to PWM</translation>
    </message>
    <message>
        <source>Изменение режима частотного выхода на периодический счётчик</source>
        <translation>Frequency output mode changed to periodic counter</translation>
    </message>
    <message>
        <source>Изменение режима частотного выхода на автотарировка</source>
        <translation>Frequency output mode changed to auto taring</translation>
    </message>
    <message>
        <source>Изменение формата выдачи на 0-4095</source>
        <translation>Output range changed to 0-4095</translation>
    </message>
    <message>
        <source>Изменение формата выдачи на 0-1023</source>
        <translation>Output range changed to 0-1023</translation>
    </message>
    <message>
        <source>Режим автовыдачи выключен</source>
        <translation>Auto output off</translation>
    </message>
    <message>
        <source>Режим автовыдачи включен в режиме HEX с интервалом </source>
        <translation>Auto output on in HEX mode, interval </translation>
    </message>
    <message>
        <source>Режим автовыдачи включен в режиме ASCII с интервалом</source>
        <translation>Auto output on in ASCII mode, interval </translation>
    </message>
    <message>
        <source>Изменение калибровки сухой бак на </source>
        <translation>Dry tank calibration changed to </translation>
    </message>
    <message>
        <source>Изменение калибровки мокрый бак на </source>
        <translation>Wet tank calibration changed to </translation>
    </message>
    <message>
        <source>Изменение BT идентификатора на </source>
        <translation>BT identifier changed to </translation>
    </message>
    <message>
        <source>Изменение диапазона на </source>
        <translation>Range changed to </translation>
    </message>
    <message>
        <source>Изменение PIN bluetooth</source>
        <translation>Bluetooth PIN changed</translation>
    </message>
    <message>
        <source>Изменение настроек PEMU Monitor</source>
        <translation>PEMU Monitor settings changed</translation>
    </message>
    <message>
        <source>Изменение настроек</source>
        <translation>Settings changed</translation>
    </message>
    <message>
        <source>Обновление FW</source>
        <translation>FW update</translation>
    </message>
    <message>
        <source>Релиз </source>
        <translation>Release </translation>
    </message>
    <message>
        <source>Бета </source>
        <translation>Beta </translation>
    </message>
    <message>
        <source>Альфа </source>
        <translation>Alpha </translation>
    </message>
    <message>
        <source>Стирание</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>Стирание лога</source>
        <translation>Log erased</translation>
    </message>
    <message>
        <source>Изменение тарировочной таблицы</source>
        <translation>Tare table changed</translation>
    </message>
    <message>
        <source>Неизвестная команда</source>
        <translation>Unknown command</translation>
    </message>
</context>
<context>
    <name>ParamTable</name>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Протокол</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>Скорость обмена</source>
        <translation>Line speed</translation>
    </message>
    <message>
        <source>Полный бак</source>
        <translation>Full tank</translation>
    </message>
    <message>
        <source>Пустой бак</source>
        <translation>Empty tank</translation>
    </message>
    <message>
        <source>Время усреднения</source>
        <translation>Averaging time</translation>
    </message>
    <message>
        <source>Температура</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>Первичные данные</source>
        <translation>Primary data</translation>
    </message>
    <message>
        <source>Уровень</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Тип устройства</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Слово состояния</source>
        <translation>Status word</translation>
    </message>
    <message>
        <source>Тип усреднения</source>
        <translation>Averaging type</translation>
    </message>
    <message>
        <source>Частота полного бака</source>
        <translation>Full tank frequency</translation>
    </message>
    <message>
        <source>Частота пустого бака</source>
        <translation>Empty tank frequency</translation>
    </message>
    <message>
        <source>Новый пароль</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Возможности</source>
        <translation>Capabilities</translation>
    </message>
    <message>
        <source>Необработанный уровень</source>
        <translation>Raw level</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>Термокомпенсация</source>
        <translation>Thermal compensation</translation>
    </message>
    <message>
        <source>Показания инклинометра</source>
        <translation>Inclinometer readings</translation>
    </message>
    <message>
        <source>Формат выхода</source>
        <translation>Output format</translation>
    </message>
    <message>
        <source>Число импульсов</source>
        <translation>Pulse count</translation>
    </message>
    <message>
        <source>Крен</source>
        <translation>Roll</translation>
    </message>
    <message>
        <source>Тангаж</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>Значение на выходе</source>
        <translation>Output value</translation>
    </message>
    <message>
        <source>Тип частотного сигнала</source>
        <translation>Frequency signal type</translation>
    </message>
    <message>
        <source>Диапазон выхода</source>
        <translation>Output range</translation>
    </message>
    <message>
        <source>Точки автотарировки</source>
        <translation>Auto taring points</translation>
    </message>
    <message>
        <source>Насос включён</source>
        <translation>Pump on</translation>
    </message>
    <message>
        <source>Расход</source>
        <translation>Flow</translation>
    </message>
    <message>
        <source>Напряжение полного бака</source>
        <translation>Full tank voltage</translation>
    </message>
    <message>
        <source>Напряжение пустого бака</source>
        <translation>Empty tank voltage</translation>
    </message>
    <message>
        <source>Режим автовыдачи</source>
        <translation>Automatic output mode</translation>
    </message>
    <message>
        <source>Интервал автовыдачи</source>
        <translation>Automatic output interval</translation>
    </message>
    <message>
        <source>Сухой бак</source>
        <translation>Dry tank</translation>
    </message>
    <message>
        <source>Мокрый бак</source>
        <translation>Wet tank</translation>
    </message>
    <message>
        <source>Имя Bluetooth</source>
        <translation>Bluetooth name</translation>
    </message>
    <message>
        <source>Значение сухой/мокрый</source>
        <translation>Dry/wet value</translation>
    </message>
    <message>
        <source>Уровень полного бака</source>
        <translation>Full tank level</translation>
    </message>
    <message>
        <source>Уровень пустого бака</source>
        <translation>Empty tank level</translation>
    </message>
    <message>
        <source>Pin-код</source>
        <translation>PIN code</translation>
    </message>
    <message>
        <source>Pin-код включён</source>
        <translation>PIN code on</translation>
    </message>
    <message>
        <source>Старый формат данных</source>
        <translation>Old data format</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Файл поврежден</source>
        <translation>File is corrupted</translation>
    </message>
    <message>
        <source>Непредвиденная ошибка</source>
        <translation>Unexpected error</translation>
    </message>
</context>
<context>
    <name>RemoteFrame</name>
    <message>
        <source>Изменение формата выдываемых показаний на условные единицы</source>
        <translation>Change output format to conventional units</translation>
    </message>
    <message>
        <source>Изменение формата выдываемых показаний на объём в литрах</source>
        <translation>Change output format to volume in litres</translation>
    </message>
    <message>
        <source>Изменение формата выдываемых показаний на объём в процентах</source>
        <translation>Change output format to volume in percent</translation>
    </message>
    <message>
        <source>Изменение режима дискретного выхода на частотный</source>
        <translation>Change discrete output mode to frequency</translation>
    </message>
    <message>
        <source>Изменение режима дискретного выхода на ШИМ</source>
        <translation>Change discrete output mode to PWM</translation>
    </message>
    <message>
        <source>Изменение режима дискретного выхода на периодический счётчик</source>
        <translation>Change discrete output mode to periodic counter</translation>
    </message>
    <message>
        <source>Изменение режима дискретного выхода на автотарировка</source>
        <translation>Change discrete output mode to auto taring</translation>
    </message>
    <message>
        <source>Недопустимое значение калибровки</source>
        <translation>Invalid calibration value</translation>
    </message>
    <message>
        <source>Недопустимое значение частотного выхода</source>
        <translation>Invalid frequency output value</translation>
    </message>
    <message>
        <source>Не задан адрес датчика</source>
        <translation>No sensor address given</translation>
    </message>
    <message>
        <source>Некорректный адрес датчика</source>
        <translation>Invalid sensor address</translation>
    </message>
    <message>
        <source>Не задан пароль</source>
        <translation>No password given</translation>
    </message>
    <message>
        <source>Пароль должен быть 8 символов</source>
        <translation>Password must be 8 characters long</translation>
    </message>
    <message>
        <source>Протокол не выбран</source>
        <translation>No protocol selected</translation>
    </message>
    <message>
        <source>Изменение протокола на LLS</source>
        <translation>Change protocol to LLS</translation>
    </message>
    <message>
        <source>Изменение протокола на ModBUS</source>
        <translation>Change protocol to ModBUS</translation>
    </message>
    <message>
        <source>Некорректное значение скорости</source>
        <translation>Invalid baud rate</translation>
    </message>
    <message>
        <source>Скорость не выбрана</source>
        <translation>No baud rate selected</translation>
    </message>
    <message>
        <source>Изменение скорости на </source>
        <translation>Change baud rate to </translation>
    </message>
    <message>
        <source>Изменение калибровки &quot;Пустой Бак&quot; на </source>
        <translation>Change &quot;Empty tank&quot; calibration to </translation>
    </message>
    <message>
        <source>Недопустимый пароль</source>
        <translation>Password not allowed</translation>
    </message>
    <message>
        <source>Пароль изменён на </source>
        <translation>Change password to </translation>
    </message>
    <message>
        <source>Включение bluetooth</source>
        <translation>Enable Bluetooth</translation>
    </message>
    <message>
        <source>Отключение bluetooth</source>
        <translation>Disable Bluetooth</translation>
    </message>
    <message>
        <source>Изменение калибровки &quot;Полный Бак&quot; на </source>
        <translation>Change &quot;Full tank&quot; calibration to </translation>
    </message>
    <message>
        <source>Недопустимое значение интервала</source>
        <translation>Invalid interval value</translation>
    </message>
    <message>
        <source>Недопустимое значение интервала усреднения</source>
        <translation>Invalid averaging interval</translation>
    </message>
    <message>
        <source>Изменение типа усреднения на скользящее среднее с интервалом </source>
        <translation>Change averaging type to moving average with interval </translation>
    </message>
    <message>
        <source> с.</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Изменение частоты &quot;Полный Бак&quot; на </source>
        <translation>Change &quot;Full tank&quot; frequency to </translation>
    </message>
    <message>
        <source>Изменение частоты &quot;Пустой Бак&quot; на </source>
        <translation>Change &quot;Empty tank&quot; frequency to </translation>
    </message>
    <message>
        <source>Некорректное значение адреса</source>
        <translation>Invalid address value</translation>
    </message>
    <message>
        <source>Адрес должен быть в диапазоне от 0 до 254</source>
        <translation>Address must be in the range 0 to 254</translation>
    </message>
    <message>
        <source>Изменение адреса на </source>
        <translation>Change address to </translation>
    </message>
    <message>
        <source>Чтение настроек</source>
        <translation>Read settings</translation>
    </message>
</context>
<context>
    <name>RemoteReply</name>
    <message>
        <source>Датчик не отвечает</source>
        <translation>Sensor not responding</translation>
    </message>
    <message>
        <source>Настройки считаны</source>
        <translation>Settings read</translation>
    </message>
    <message>
        <source>Настройки записаны</source>
        <translation>Settings written</translation>
    </message>
    <message>
        <source>Ошибка записи настроек</source>
        <translation>Error writing settings</translation>
    </message>
    <message>
        <source>Записано:</source>
        <translation>Written:</translation>
    </message>
</context>
<context>
    <name>SensorProfileFields</name>
    <message>
        <source>Файл профиля не найден: %1</source>
        <translation>Profile file not found: %1</translation>
    </message>
</context>
<context>
    <name>TAboutForm</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>PEMURida</source>
        <translation>PEMURida</translation>
    </message>
    <message>
        <source>Конфигуратор датчиков уровня топлива PEMU производства ГК «Вирона»</source>
        <translation>Configurator for PEMU fuel level sensors made by Virona Group</translation>
    </message>
    <message>
        <source>© ГК «Вирона»</source>
        <translation>© Virona Group</translation>
    </message>
    <message>
        <source>Внимание! Последнюю версию программы всегда можно скачать с нашего сайта абсолютно бесплатно.</source>
        <translation>Note: the latest version of the program can always be downloaded from our website free of charge.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Версия %1.%2.%3</source>
        <translation>Version %1.%2.%3</translation>
    </message>
    <message>
        <source>Дата сборки: %1</source>
        <translation>Built on %1</translation>
    </message>
</context>
<context>
    <name>TAutoTarePage</name>
    <message>
        <source>Точки автотарировки</source>
        <translation>Auto taring points</translation>
    </message>
    <message>
        <source>Сохранить тарировку</source>
        <translation>Save tare table</translation>
    </message>
    <message>
        <source>&lt; Перенести в тарировку</source>
        <translation>&lt; Move to tare table</translation>
    </message>
    <message>
        <source>Автотарировка</source>
        <translation>Auto taring</translation>
    </message>
    <message>
        <source>Насос выключен</source>
        <translation>Pump stopped</translation>
    </message>
    <message>
        <source>0.00 л/мин.</source>
        <translation>0.00 l/min</translation>
    </message>
    <message>
        <source>Тарировать</source>
        <translation>Start taring</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Текущий объём</source>
        <translation>Current volume</translation>
    </message>
    <message>
        <source>Текущ. показ. АЦП</source>
        <translation>Current ADC</translation>
    </message>
    <message>
        <source>Тек. Частота</source>
        <translation>Current freq.</translation>
    </message>
    <message>
        <source>№</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Литры</source>
        <translation>Litres</translation>
    </message>
    <message>
        <source>Показания АЦП</source>
        <translation>ADC reading</translation>
    </message>
    <message>
        <source>Частота</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Бак</source>
        <translation>Tank</translation>
    </message>
    <message>
        <source>Ёмкость бака(л):</source>
        <translation>Tank capacity (l):</translation>
    </message>
    <message>
        <source>Количество точек:</source>
        <translation>Number of points:</translation>
    </message>
    <message>
        <source>Ёмкость</source>
        <translation>Container</translation>
    </message>
    <message>
        <source>Объём ёмкости(л):</source>
        <translation>Container volume (l):</translation>
    </message>
    <message>
        <source>Насос запущен</source>
        <translation>Pump running</translation>
    </message>
    <message>
        <source>Таргет-литраж: </source>
        <translation>Target volume: </translation>
    </message>
    <message>
        <source>Производительность: </source>
        <translation>Flow rate: </translation>
    </message>
    <message>
        <source>Некорректный объём бака</source>
        <translation>Invalid tank capacity</translation>
    </message>
    <message>
        <source>Не бывает таких баков</source>
        <translation>Tank capacity out of range</translation>
    </message>
    <message>
        <source>Некорректное количество точек</source>
        <translation>Invalid number of points</translation>
    </message>
    <message>
        <source>Количество точек не больше 30</source>
        <translation>Number of points must not exceed 30</translation>
    </message>
    <message>
        <source>Некорректный объём бочки</source>
        <translation>Invalid container volume</translation>
    </message>
    <message>
        <source>Не бывает таких бочек</source>
        <translation>Container volume out of range</translation>
    </message>
    <message>
        <source>Тарировка сохранена в файл</source>
        <translation>Tare table saved to file</translation>
    </message>
    <message>
        <source>Не удалось сохранить тарировку в файл</source>
        <translation>Failed to save tare table to file</translation>
    </message>
    <message>
        <source> л/мин.</source>
        <translation> l/min</translation>
    </message>
</context>
<context>
    <name>TCommandForm</name>
    <message>
        <source>Отправка команд через сервер</source>
        <translation>Send commands through the server</translation>
    </message>
    <message>
        <source>Выгрузить в файл</source>
        <translation>Export to file</translation>
    </message>
    <message>
        <source>Требовать пароль</source>
        <translation>Require password</translation>
    </message>
    <message>
        <source>Отправить через сервер</source>
        <translation>Send through server</translation>
    </message>
    <message>
        <source>Запросить статус</source>
        <translation>Request status</translation>
    </message>
    <message>
        <source>ATC-файл (*.atc)</source>
        <translation>ATC file (*.atc)</translation>
    </message>
    <message>
        <source>Адрес датчика:</source>
        <translation>Sensor address:</translation>
    </message>
    <message>
        <source>Скорость RS-485:</source>
        <translation>RS-485 baud rate:</translation>
    </message>
    <message>
        <source>Пароль датчика:</source>
        <translation>Sensor password:</translation>
    </message>
    <message>
        <source>Сервер</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Адрес сервера:</source>
        <translation>Server address:</translation>
    </message>
    <message>
        <source>Логин:</source>
        <translation>Login:</translation>
    </message>
    <message>
        <source>Пароль:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Прибор</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Команда</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>Ответ</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Не указан номер прибора</source>
        <translation>No device number</translation>
    </message>
    <message>
        <source>Номер прибора некорректный</source>
        <translation>Invalid device number</translation>
    </message>
    <message>
        <source>Не указан адрес сервера</source>
        <translation>No server address</translation>
    </message>
    <message>
        <source>К программе подключён датчик. Показать вместо его настроек настройки удалённого датчика? Серийный номер и доступные функции в главном окне сменятся на удалённые.</source>
        <translation>A sensor is connected to the program. Show the remote sensor&apos;s settings instead of its own? The serial number and the available functions in the main window will change to the remote sensor&apos;s.</translation>
    </message>
</context>
<context>
    <name>TContactDut</name>
    <message>
        <source>Прибор найден</source>
        <translation>Device found</translation>
    </message>
    <message>
        <source>Прибор не найден</source>
        <translation>Device not found</translation>
    </message>
    <message>
        <source>Поиск начат</source>
        <translation>Search started</translation>
    </message>
    <message>
        <source>Поиск закончен</source>
        <translation>Search finished</translation>
    </message>
    <message>
        <source>Поиск устройств</source>
        <translation>Searching for devices</translation>
    </message>
    <message>
        <source>Подключаемся</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Подключились</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Прибор не подключен</source>
        <translation>Device not connected</translation>
    </message>
    <message>
        <source>Не удалось запустить автотарировку</source>
        <translation>Failed to start auto taring</translation>
    </message>
    <message>
        <source>Ошибка записи настроек автотарировки</source>
        <translation>Error writing auto taring settings</translation>
    </message>
    <message>
        <source>Ошибка записи калибровки 3</source>
        <translation>Calibration write error 3</translation>
    </message>
    <message>
        <source>Ошибка записи калибровки 1</source>
        <translation>Calibration write error 1</translation>
    </message>
    <message>
        <source>Калибровка записана</source>
        <translation>Calibration written</translation>
    </message>
    <message>
        <source>Датчик обновлён</source>
        <translation>Sensor updated</translation>
    </message>
    <message>
        <source>Ошибка обновления</source>
        <translation>Update error</translation>
    </message>
    <message>
        <source>Ошибка чтения лога 1</source>
        <translation>Log read error 1</translation>
    </message>
    <message>
        <source>Лог отсутствует</source>
        <translation>Log is empty</translation>
    </message>
    <message>
        <source>Ошибка чтения лога 8</source>
        <translation>Log read error 8</translation>
    </message>
    <message>
        <source>Ошибка! Считано много записей</source>
        <translation>Error! Too many records read</translation>
    </message>
    <message>
        <source>Ошибка чтения лога 5</source>
        <translation>Log read error 5</translation>
    </message>
    <message>
        <source>Ошибка стирания лога: серийный номер датчика неизвестен</source>
        <translation>Log erase error: sensor serial number unknown</translation>
    </message>
    <message>
        <source>Ошибка стирания лога 4</source>
        <translation>Log erase error 4</translation>
    </message>
    <message>
        <source>Ошибка стирания лога 1</source>
        <translation>Log erase error 1</translation>
    </message>
    <message>
        <source>Лог очищен</source>
        <translation>Log cleared</translation>
    </message>
    <message>
        <source>Ошибка получения HASH 1</source>
        <translation>HASH read error 1</translation>
    </message>
    <message>
        <source>HASH получен</source>
        <translation>HASH received</translation>
    </message>
    <message>
        <source>Ошибка сброса пароля 1</source>
        <translation>Password reset error 1</translation>
    </message>
    <message>
        <source>Ошибка сброса пароля</source>
        <translation>Password reset error</translation>
    </message>
    <message>
        <source>Пароль сброшен на %1</source>
        <translation>Password reset to %1</translation>
    </message>
    <message>
        <source>Настройки считаны</source>
        <translation>Settings read</translation>
    </message>
    <message>
        <source>Ошибка записи настроек</source>
        <translation>Settings write error</translation>
    </message>
    <message>
        <source>Настройки записаны</source>
        <translation>Settings written</translation>
    </message>
    <message>
        <source>Ошибка чтения тарировки 4</source>
        <translation>Tare table read error 4</translation>
    </message>
    <message>
        <source>Ошибка чтения тарировки 1</source>
        <translation>Tare table read error 1</translation>
    </message>
    <message>
        <source>Тарировка отсутствует</source>
        <translation>No tare table</translation>
    </message>
    <message>
        <source>Ошибка чтения тарировки 8</source>
        <translation>Tare table read error 8</translation>
    </message>
    <message>
        <source>Ошибка чтения тарировки 6</source>
        <translation>Tare table read error 6</translation>
    </message>
    <message>
        <source>Ошибка чтения тарировки 5</source>
        <translation>Tare table read error 5</translation>
    </message>
    <message>
        <source>Тарировка считана</source>
        <translation>Tare table read</translation>
    </message>
    <message>
        <source>Ошибка записи тарировки 4</source>
        <translation>Tare table write error 4</translation>
    </message>
    <message>
        <source>Ошибка записи тарировки 1</source>
        <translation>Tare table write error 1</translation>
    </message>
    <message>
        <source>Таблица тарировки записана</source>
        <translation>Tare table written</translation>
    </message>
    <message>
        <source>Новый пароль не удалось сохранить в папку паролей; настройки не записаны</source>
        <translation>The new password could not be saved to the password folder; settings not written</translation>
    </message>
    <message>
        <source>Датчик не подтвердил ни текущий, ни ранее отправленный новый пароль; настройки не записаны</source>
        <translation>The sensor confirmed neither the current nor the previously sent new password; settings not written</translation>
    </message>
    <message>
        <source>Пароль датчика не удалось сохранить в папку паролей; настройки не записаны</source>
        <translation>The sensor password could not be saved to the password folder; settings not written</translation>
    </message>
    <message>
        <source>Настройки записаны, но новый пароль не удалось перенести в папку паролей: он остался в файле %1</source>
        <translation>Settings written, but the new password could not be moved into the password folder: it stays in the file %1</translation>
    </message>
    <message>
        <source>Датчик не принял пароль: настройки не считаны</source>
        <translation>The sensor did not accept the password: settings not read</translation>
    </message>
    <message>
        <source>Ошибка обновления: датчик сообщает версию %1</source>
        <translation>Update error: the sensor reports version %1</translation>
    </message>
</context>
<context>
    <name>TFormMain</name>
    <message>
        <source>Конфигуратор PEMU (ДУТ Вирона) %1.%2.%3</source>
        <translation>PEMU Configurator (Virona fuel level sensor) %1.%2.%3</translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Скорость:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>Авто</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Адрес:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Поиск  датчиков</source>
        <translation>Find sensors</translation>
    </message>
    <message>
        <source>Уровень в баке %:</source>
        <translation>Tank level %:</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Настройки...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>Сохранить профиль</source>
        <translation>Save profile</translation>
    </message>
    <message>
        <source>Загрузить профиль...</source>
        <translation>Load profile...</translation>
    </message>
    <message>
        <source>Тренд уровня...</source>
        <translation>Level trend...</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Ошибок нет</source>
        <translation>No errors</translation>
    </message>
    <message>
        <source>Датчик отключен</source>
        <translation>Sensor disconnected</translation>
    </message>
    <message>
        <source>Тарировка</source>
        <translation>Tare table</translation>
    </message>
    <message>
        <source>Номер:</source>
        <translation>Number:</translation>
    </message>
    <message>
        <source>Ошибка открытия COM-порта</source>
        <translation>Error opening COM port</translation>
    </message>
    <message>
        <source>Ошибка открытия BLE-адаптера</source>
        <translation>Error opening BLE adapter</translation>
    </message>
    <message>
        <source>Адрес должен быть в диапазоне от 1 до 254</source>
        <translation>Address must be in the range 1 to 254</translation>
    </message>
    <message>
        <source>Необходимо перезапустить программу для применения изменений. Сделать это сейчас?</source>
        <translation>The program must be restarted to apply the changes. Restart now?</translation>
    </message>
    <message>
        <source>Не удалось запустить ZRUpdate для перезапуска. Язык сменится при следующем запуске программы.</source>
        <translation>Failed to start ZRUpdate to restart. The language will change the next time the program starts.</translation>
    </message>
    <message>
        <source>Идёт обновление прошивки. Если закрыть программу сейчас, датчик останется в загрузчике. Закрыть программу?</source>
        <translation>A firmware update is in progress. If you close the program now, the sensor will be left in bootloader mode. Close the program?</translation>
    </message>
    <message>
        <source>Сформировать команду</source>
        <translation>Create command</translation>
    </message>
    <message>
        <source>История...</source>
        <translation>History...</translation>
    </message>
    <message>
        <source>Сначала считайте настройки</source>
        <translation>Read the settings first</translation>
    </message>
    <message>
        <source>Различий нет</source>
        <translation>No differences</translation>
    </message>
    <message>
        <source>%1; настройки не записаны</source>
        <translation>%1; the settings were not written</translation>
    </message>
    <message>
        <source>%1; команда не отправлена</source>
        <translation>%1; the command was not sent</translation>
    </message>
    <message>
        <source>Таблица тарировки не считана; тарировка не записана</source>
        <translation>The sensor&apos;s tare table was not read; the tare table was not written</translation>
    </message>
    <message>
        <source>Таблица тарировки не считана (%1); тарировка не записана</source>
        <translation>The sensor&apos;s tare table was not read (%1); the tare table was not written</translation>
    </message>
</context>
<context>
    <name>THelpWindow</name>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Вперёд</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Содержание</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>Справка — %1</source>
        <translation>Help — %1</translation>
    </message>
    <message>
        <source>PEMU Vuzo</source>
        <translation>PEMU Vuzo</translation>
    </message>
    <message>
        <source>Не найден файл справки </source>
        <translation>Help file not found: </translation>
    </message>
</context>
<context>
    <name>THistoryForm</name>
    <message>
        <source>История</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Действие</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Подтверждено</source>
        <translation>Confirmed</translation>
    </message>
    <message>
        <source>Снимок</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>Восстановить</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>История датчика %1</source>
        <translation>History of sensor %1</translation>
    </message>
    <message>
        <source>Снимков этого датчика нет</source>
        <translation>This sensor has no snapshots</translation>
    </message>
</context>
<context>
    <name>TIniFile</name>
    <message>
        <source>Не удалось прочитать файл %1: %2</source>
        <translation>Failed to read file %1: %2</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл %1: не хватает памяти</source>
        <translation>Failed to read file %1: out of memory</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1: не хватает памяти</source>
        <translation>Failed to write file %1: out of memory</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1: %2</source>
        <translation>Failed to write file %1: %2</translation>
    </message>
</context>
<context>
    <name>TLiveStatusDisplay</name>
    <message>
        <source>Ошибок нет</source>
        <translation>No errors</translation>
    </message>
    <message>
        <source>Замыкание трубок</source>
        <translation>Tube short circuit</translation>
    </message>
    <message>
        <source>Неисправность трубок</source>
        <translation>Tube fault</translation>
    </message>
    <message>
        <source>Частота вне диапазона</source>
        <translation>Frequency out of range</translation>
    </message>
    <message>
        <source>Акселерометр не исправен</source>
        <translation>Accelerometer fault</translation>
    </message>
    <message>
        <source>Неизвестная ошибка</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Крен = %1</source>
        <translation>Roll = %1</translation>
    </message>
    <message>
        <source>Тангаж = %1</source>
        <translation>Pitch = %1</translation>
    </message>
    <message>
        <source>Скорость RS485</source>
        <translation>RS485 baud rate</translation>
    </message>
    <message>
        <source>Скорость RS232</source>
        <translation>RS232 baud rate</translation>
    </message>
    <message>
        <source>Частота</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Напряжение</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Остановить</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Тарировать</source>
        <translation>Start taring</translation>
    </message>
    <message>
        <source>Уровень стабилизирован</source>
        <translation>Level stable</translation>
    </message>
    <message>
        <source>Уровень не стабилизирован</source>
        <translation>Level not stable</translation>
    </message>
    <message>
        <source>Датчик отключен</source>
        <translation>Sensor disconnected</translation>
    </message>
</context>
<context>
    <name>TLogPage</name>
    <message>
        <source>Журнал датчика</source>
        <translation>Sensor log</translation>
    </message>
    <message>
        <source>Считать лог</source>
        <translation>Read log</translation>
    </message>
    <message>
        <source>Очистить лог в датчике</source>
        <translation>Clear sensor log</translation>
    </message>
    <message>
        <source>Логирование</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Действие</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Экспорт в CSV</source>
        <translation>Export to CSV</translation>
    </message>
    <message>
        <source>Файлы CSV (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Лог сохранён в файл</source>
        <translation>Log saved to file</translation>
    </message>
    <message>
        <source>Не удалось сохранить лог в файл</source>
        <translation>Failed to save log to file</translation>
    </message>
    <message>
        <source>Чтение лога перед очисткой...</source>
        <translation>Reading the log before clearing...</translation>
    </message>
    <message>
        <source>Лог не стёрт: серийный номер датчика неизвестен</source>
        <translation>The log was not erased: the sensor&apos;s serial number is unknown</translation>
    </message>
    <message>
        <source>Стереть лог в датчике %1? Перед стиранием лог будет считан и сохранён в папку истории датчика.</source>
        <translation>Erase the log in sensor %1? Before the erase the log is read and saved into the sensor&apos;s history folder.</translation>
    </message>
    <message>
        <source>%1; лог не стёрт</source>
        <translation>%1; the log was not erased</translation>
    </message>
    <message>
        <source>Не удалось сохранить лог в %1; лог не стёрт</source>
        <translation>Could not save the log to %1; the log was not erased</translation>
    </message>
</context>
<context>
    <name>TPasswordForm</name>
    <message>
        <source>Введите пароль для изменения настроек:</source>
        <translation>Enter the password to change settings:</translation>
    </message>
    <message>
        <source>Показать пароль</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Пароль должен быть 8 символов</source>
        <translation>Password must be 8 characters long</translation>
    </message>
    <message>
        <source>Символ «%1» недопустим в пароле: датчик принимает латинские и русские буквы, цифры и знаки</source>
        <translation>Character “%1” is not allowed in the password: the sensor accepts Latin and Russian letters, digits and symbols</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>TProfileDiffDialog</name>
    <message>
        <source>Профиль %1</source>
        <translation>Profile %1</translation>
    </message>
    <message>
        <source>Настройки датчика ещё не считаны: сравнить профиль не с чем.</source>
        <translation>The sensor&apos;s settings have not been read yet: there is nothing to compare the profile with.</translation>
    </message>
    <message>
        <source>Профиль не отличается от считанных настроек датчика.</source>
        <translation>The profile does not differ from the sensor&apos;s read settings.</translation>
    </message>
    <message>
        <source>Профиль отличается от считанных настроек датчика:</source>
        <translation>The profile differs from the sensor&apos;s read settings:</translation>
    </message>
    <message>
        <source>Профиль</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Заполнить страницу</source>
        <translation>Fill the page</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TRemoteSession</name>
    <message>
        <source>Не указан адрес сервера</source>
        <translation>No server address</translation>
    </message>
    <message>
        <source>Ошибка на сервере</source>
        <translation>Server error</translation>
    </message>
    <message>
        <source>Логин не указан</source>
        <translation>No login given</translation>
    </message>
    <message>
        <source>Пароль не указан</source>
        <translation>No password given</translation>
    </message>
    <message>
        <source>Логин и пароль не опознаны сервером</source>
        <translation>Login and password not recognised by the server</translation>
    </message>
    <message>
        <source>Ошибка связи с сервером</source>
        <translation>Server connection error</translation>
    </message>
    <message>
        <source>Ошибка аутентификации на сервере<byte value="xd"/>
Веедите логин\пароль и<byte value="xd"/>
попробуйте ещё раз</source>
        <translation>Server authentication error<byte value="xd"/>
Enter the login\password and<byte value="xd"/>
try again</translation>
    </message>
    <message>
        <source>Отправка прервана: сервер мог уже принять команды</source>
        <translation>Sending cancelled: the server may already have accepted the commands</translation>
    </message>
    <message>
        <source>Запрос прерван</source>
        <translation>Request cancelled</translation>
    </message>
</context>
<context>
    <name>TRequestForm</name>
    <message>
        <source>Выполняется запрос</source>
        <translation>Request in progress</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TRidaPage</name>
    <message>
        <source>Считать настройки</source>
        <translation>Read settings</translation>
    </message>
    <message>
        <source>Записать настройки</source>
        <translation>Write settings</translation>
    </message>
    <message>
        <source>Удалённое конфигурирование</source>
        <translation>Remote configuration</translation>
    </message>
    <message>
        <source>Конфигурация</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>-- ºC</source>
        <translation>-- ºC</translation>
    </message>
    <message>
        <source>0 %</source>
        <translation>0 %</translation>
    </message>
    <message>
        <source>Скорость RS485</source>
        <translation>RS485 baud rate</translation>
    </message>
    <message>
        <source>Частота</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Показания датчика</source>
        <translation>Sensor readings</translation>
    </message>
    <message>
        <source>Уровень в баке</source>
        <translation>Tank level</translation>
    </message>
    <message>
        <source>Датчик находится в загрузчике</source>
        <translation>Sensor is in bootloader mode</translation>
    </message>
    <message>
        <source>Уровень:</source>
        <translation>Level:</translation>
    </message>
    <message>
        <source>Температура:</source>
        <translation>Temperature:</translation>
    </message>
    <message>
        <source>Первичные данные:</source>
        <translation>Raw data:</translation>
    </message>
    <message>
        <source>Пароль на изменение настроек</source>
        <translation>Settings password</translation>
    </message>
    <message>
        <source>Ген.</source>
        <translation>Gen.</translation>
    </message>
    <message>
        <source>Идентификатор</source>
        <translation>Identifier</translation>
    </message>
    <message>
        <source>Макс. уровень</source>
        <translation>Max. level</translation>
    </message>
    <message>
        <source>Мин. уровень</source>
        <translation>Min. level</translation>
    </message>
    <message>
        <source>LLS</source>
        <translation>LLS</translation>
    </message>
    <message>
        <source>ModBus</source>
        <translation>ModBus</translation>
    </message>
    <message>
        <source>Условные единицы</source>
        <translation>Arbitrary units</translation>
    </message>
    <message>
        <source>Объём в литрах</source>
        <translation>Volume in litres</translation>
    </message>
    <message>
        <source>Объём в %</source>
        <translation>Volume in %</translation>
    </message>
    <message>
        <source>Автовыдача данных</source>
        <translation>Automatic data output</translation>
    </message>
    <message>
        <source>Отключено</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>HEX - режим</source>
        <translation>HEX mode</translation>
    </message>
    <message>
        <source>ASCII - режим</source>
        <translation>ASCII mode</translation>
    </message>
    <message>
        <source>Интервал выдачи (с)</source>
        <translation>Output interval (s)</translation>
    </message>
    <message>
        <source>Активация Bluetooth</source>
        <translation>Enable Bluetooth</translation>
    </message>
    <message>
        <source>Частотный выход</source>
        <translation>Frequency output</translation>
    </message>
    <message>
        <source>Тип сигнала</source>
        <translation>Signal type</translation>
    </message>
    <message>
        <source>ШИМ</source>
        <translation>PWM</translation>
    </message>
    <message>
        <source>Пер. счётчик</source>
        <translation>Periodic counter</translation>
    </message>
    <message>
        <source>Автотарировка</source>
        <translation>Auto taring</translation>
    </message>
    <message>
        <source>Частота при полном баке (Гц)</source>
        <translation>Frequency at full tank (Hz)</translation>
    </message>
    <message>
        <source>Частота при пустом баке (Гц)</source>
        <translation>Frequency at empty tank (Hz)</translation>
    </message>
    <message>
        <source>Аналоговый выход</source>
        <translation>Analogue output</translation>
    </message>
    <message>
        <source>Напряжение полного бака(В)</source>
        <translation>Full tank voltage (V)</translation>
    </message>
    <message>
        <source>Напряжение пустого бака(В)</source>
        <translation>Empty tank voltage (V)</translation>
    </message>
    <message>
        <source>Калибровка датчика</source>
        <translation>Sensor calibration</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>Взять текущие первичные данные для полного бака</source>
        <translation>Use current raw data for full tank</translation>
    </message>
    <message>
        <source>Взять текущие первичные данные для пустого бака</source>
        <translation>Use current raw data for empty tank</translation>
    </message>
    <message>
        <source>Полный бак</source>
        <translation>Full tank</translation>
    </message>
    <message>
        <source>Пустой бак</source>
        <translation>Empty tank</translation>
    </message>
    <message>
        <source>Сетевой адрес</source>
        <translation>Network address</translation>
    </message>
    <message>
        <source>Протокол</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>Интервал усреднения (с)</source>
        <translation>Averaging interval (s)</translation>
    </message>
    <message>
        <source>Формат показаний</source>
        <translation>Reading format</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Сначала считайте настройки</source>
        <translation>Read the settings first</translation>
    </message>
    <message>
        <source>История...</source>
        <translation>History...</translation>
    </message>
</context>
<context>
    <name>TServicePage</name>
    <message>
        <source>Сервис</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>Неизвестна</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Начать калибровку</source>
        <translation>Start calibration</translation>
    </message>
    <message>
        <source>Для начала процесса калибровки инклинометра установите датчик в бак и нажмите кнопку</source>
        <translation>To start inclinometer calibration, install the sensor in the tank and press the button</translation>
    </message>
    <message>
        <source>Крен = %1</source>
        <translation>Roll = %1</translation>
    </message>
    <message>
        <source>Тангаж = %1</source>
        <translation>Pitch = %1</translation>
    </message>
    <message>
        <source>Обновление ПО</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>Сброс пароля</source>
        <translation>Password reset</translation>
    </message>
    <message>
        <source>Инклинометр</source>
        <translation>Inclinometer</translation>
    </message>
    <message>
        <source>PEMU Monitor</source>
        <translation>PEMU Monitor</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Выбрать файл прошивки</source>
        <translation>Select firmware file</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Ход обновления</source>
        <translation>Update progress</translation>
    </message>
    <message>
        <source>Файл прошивки:</source>
        <translation>Firmware file:</translation>
    </message>
    <message>
        <source>Версия:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Дата создания:</source>
        <translation>Build date:</translation>
    </message>
    <message>
        <source>Получить HASH</source>
        <translation>Get HASH</translation>
    </message>
    <message>
        <source>Сбросить пароль</source>
        <translation>Reset password</translation>
    </message>
    <message>
        <source>HASH датчика:</source>
        <translation>Sensor HASH:</translation>
    </message>
    <message>
        <source>Код сброса:</source>
        <translation>Reset code:</translation>
    </message>
    <message>
        <source>Положение датчика</source>
        <translation>Sensor position</translation>
    </message>
    <message>
        <source>-90°</source>
        <translation>-90°</translation>
    </message>
    <message>
        <source>90°</source>
        <translation>90°</translation>
    </message>
    <message>
        <source>Безопасность</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Активация PIN-кода</source>
        <translation>Enable PIN code</translation>
    </message>
    <message>
        <source>PIN-код</source>
        <translation>PIN code</translation>
    </message>
    <message>
        <source>Старый формат данных</source>
        <translation>Legacy data format</translation>
    </message>
    <message>
        <source>Записать в датчик</source>
        <translation>Write to sensor</translation>
    </message>
    <message>
        <source>Файл прошивки(*.eraw)</source>
        <translation>Firmware file (*.eraw)</translation>
    </message>
    <message>
        <source>Слишком большой размер блока прошивки</source>
        <translation>Firmware block is too large</translation>
    </message>
    <message>
        <source>неизвестна</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Далее</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Поверните датчик вокруг оси на 180° и нажмите далее</source>
        <translation>Rotate the sensor 180° about its axis and press Next</translation>
    </message>
    <message>
        <source>Завершить</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Верните датчик в первоначальное положение и завершите калибровку</source>
        <translation>Return the sensor to its original position and finish the calibration</translation>
    </message>
    <message>
        <source>Поправка вне диапазона от -128 до 127: калибровка не записана</source>
        <translation>Correction out of range -128 to 127: calibration not written</translation>
    </message>
    <message>
        <source>pin-код должен быть 4 символа</source>
        <translation>PIN code must be 4 characters long</translation>
    </message>
    <message>
        <source>недопустимые символы в pin-коде</source>
        <translation>Invalid characters in PIN code</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл прошивки %1</source>
        <translation>Cannot read the firmware file %1</translation>
    </message>
    <message>
        <source>Файл прошивки повреждён: %1</source>
        <translation>The firmware file is damaged: %1</translation>
    </message>
    <message>
        <source>Не выбран файл прошивки</source>
        <translation>No firmware file chosen</translation>
    </message>
    <message>
        <source>Не удалось запомнить файл прошивки (%1)</source>
        <translation>Cannot remember the firmware file (%1)</translation>
    </message>
    <message>
        <source>Датчик в загрузчике: файл его последнего обновления выбран, нажмите «Обновить»</source>
        <translation>Sensor in bootloader mode: the file of its last update is chosen, press &quot;Update&quot;</translation>
    </message>
</context>
<context>
    <name>TSettingsDiffTable</name>
    <message>
        <source>Поле</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Датчик</source>
        <translation>Sensor</translation>
    </message>
</context>
<context>
    <name>TSettingsForm</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Параметры автотарировки</source>
        <translation>Auto taring parameters</translation>
    </message>
    <message>
        <source>Частота импульсов:</source>
        <translation>Pulse rate:</translation>
    </message>
    <message>
        <source>имп. на литр</source>
        <translation>pulses per litre</translation>
    </message>
    <message>
        <source>Допустимое отклонение:</source>
        <translation>Permitted deviation:</translation>
    </message>
    <message>
        <source>ед. уровня</source>
        <translation>level units</translation>
    </message>
    <message>
        <source>Период:</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>секунд</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>Ок</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TSettingsValidation</name>
    <message>
        <source>Некорректное значение адреса</source>
        <translation>Invalid address value</translation>
    </message>
    <message>
        <source>Адрес должен быть в диапазоне от 1 до 254</source>
        <translation>Address must be in the range 1 to 254</translation>
    </message>
    <message>
        <source>Протокол не выбран</source>
        <translation>No protocol selected</translation>
    </message>
    <message>
        <source>Некорректное значение</source>
        <translation>Invalid value</translation>
    </message>
    <message>
        <source>Некорректное значение скорости</source>
        <translation>Invalid baud rate</translation>
    </message>
    <message>
        <source>Частота может быть в диапазоне от 100 до 3000 Гц</source>
        <translation>Frequency must be in the range 100 to 3000 Hz</translation>
    </message>
    <message>
        <source>Напряжение вне диапазона</source>
        <translation>Voltage out of range</translation>
    </message>
    <message>
        <source>Некорректное значение интервала</source>
        <translation>Invalid interval value</translation>
    </message>
    <message>
        <source>Интервал усреднения должен быть в диапазоне от 1 до 200</source>
        <translation>Averaging interval must be in the range 1 to 200</translation>
    </message>
    <message>
        <source>Пароль должен быть 8 символов</source>
        <translation>Password must be 8 characters long</translation>
    </message>
    <message>
        <source>Недопустимый пароль</source>
        <translation>Password not allowed</translation>
    </message>
    <message>
        <source>Интервал должен быть в диапазоне от 1 до 120</source>
        <translation>Interval must be in the range 1 to 120</translation>
    </message>
    <message>
        <source>Для данной прошивки диапазон должен быть 4095 - 0 или 1023 - 0</source>
        <translation>For this firmware the range must be 4095 - 0 or 1023 - 0</translation>
    </message>
    <message>
        <source>Параметр должен быть в диапазоне 0 - 65535</source>
        <translation>Parameter must be in the range 0 - 65535</translation>
    </message>
    <message>
        <source>Параметры не могут быть равны</source>
        <translation>Parameters cannot be equal</translation>
    </message>
</context>
<context>
    <name>TShowSecretAction</name>
    <message>
        <source>Скрыть</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Показать</source>
        <translation>Show</translation>
    </message>
</context>
<context>
    <name>TTareCertificate</name>
    <message>
        <source>Протокол тарировки</source>
        <translation>Tare certificate</translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Прошивка</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Дата и время</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Объём бака, л</source>
        <translation>Tank volume, l</translation>
    </message>
    <message>
        <source>Количество точек</source>
        <translation>Number of points</translation>
    </message>
    <message>
        <source>Установщик</source>
        <translation>Installer</translation>
    </message>
    <message>
        <source>Транспортное средство</source>
        <translation>Vehicle</translation>
    </message>
    <message>
        <source>Подпись</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>№</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Литры</source>
        <translation>Litres</translation>
    </message>
    <message>
        <source>АЦП</source>
        <translation>ADC</translation>
    </message>
    <message>
        <source>Датчик %1, страница %2 из %3</source>
        <translation>Sensor %1, page %2 of %3</translation>
    </message>
    <message>
        <source>Не удалось создать файл %1: %2</source>
        <translation>Could not create the file %1: %2</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1</source>
        <translation>Could not write the file %1</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1: %2</source>
        <translation>Could not write the file %1: %2</translation>
    </message>
    <message>
        <source>SHA-256 таблицы: %1</source>
        <translation>Table SHA-256: %1</translation>
    </message>
    <message>
        <source>Файл не является протоколом тарировки</source>
        <translation>The file is not a tare certificate</translation>
    </message>
    <message>
        <source>Таблица в файле не совпадает с её SHA-256: файл изменён</source>
        <translation>The table in the file does not match its SHA-256: the file was changed</translation>
    </message>
</context>
<context>
    <name>TTareChart</name>
    <message>
        <source>АЦП</source>
        <translation>ADC</translation>
    </message>
    <message>
        <source>Литры</source>
        <translation>Litres</translation>
    </message>
</context>
<context>
    <name>TTarePage</name>
    <message>
        <source>Таблица тарировки</source>
        <translation>Tare table</translation>
    </message>
    <message>
        <source>Считать из датчика</source>
        <translation>Read from sensor</translation>
    </message>
    <message>
        <source>Записать в датчик</source>
        <translation>Write to sensor</translation>
    </message>
    <message>
        <source>Сохранить в файл</source>
        <translation>Save to file</translation>
    </message>
    <message>
        <source>Загрузить из файла</source>
        <translation>Load from file</translation>
    </message>
    <message>
        <source>Тарировка</source>
        <translation>Tare table</translation>
    </message>
    <message>
        <source>№</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>В единицах измерения</source>
        <translation>In measurement units</translation>
    </message>
    <message>
        <source>В АЦП</source>
        <translation>In ADC units</translation>
    </message>
    <message>
        <source>График тарировки</source>
        <translation>Tare chart</translation>
    </message>
    <message>
        <source>Некорректное значение единиц измерений в строке </source>
        <translation>Invalid value in measurement units in row </translation>
    </message>
    <message>
        <source>Некорректное значение АЦП в строке </source>
        <translation>Invalid ADC value in row </translation>
    </message>
    <message>
        <source>В таблице тарировки может быть не больше %1 точек</source>
        <translation>The tare table can have no more than %1 points</translation>
    </message>
    <message>
        <source>Тарировка не сохранена: нет серийного номера или адреса датчика</source>
        <translation>Tare table not saved: no sensor serial number or address</translation>
    </message>
    <message>
        <source>Не удалось сохранить тарировку в файл</source>
        <translation>Failed to save tare table to file</translation>
    </message>
    <message>
        <source>Тарировка сохранена в файл</source>
        <translation>Tare table saved to file</translation>
    </message>
    <message>
        <source>Таблица тарировки(*.txt)</source>
        <translation>Tare table (*.txt)</translation>
    </message>
    <message>
        <source>В файле нет точек тарировки</source>
        <translation>The file contains no tare points</translation>
    </message>
    <message>
        <source>В файле больше %1 точек тарировки: таблица не загружена</source>
        <translation>The file contains more than %1 tare points: table not loaded</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл тарировки</source>
        <translation>Failed to read tare table file</translation>
    </message>
    <message>
        <source>Протокол...</source>
        <translation>Certificate...</translation>
    </message>
    <message>
        <source>Сохранить в PDF...</source>
        <translation>Save as PDF...</translation>
    </message>
    <message>
        <source>Печать...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Протокол тарировки не создан: нет серийного номера датчика</source>
        <translation>Tare certificate not made: no sensor serial number</translation>
    </message>
    <message>
        <source>Протокол тарировки %1 %2.pdf</source>
        <translation>Tare certificate %1 %2.pdf</translation>
    </message>
    <message>
        <source>Протокол тарировки</source>
        <translation>Tare certificate</translation>
    </message>
    <message>
        <source>Документ PDF (*.pdf)</source>
        <translation>PDF document (*.pdf)</translation>
    </message>
    <message>
        <source>Протокол тарировки сохранён</source>
        <translation>Tare certificate saved</translation>
    </message>
    <message>
        <source>Протокол тарировки отправлен на печать</source>
        <translation>Tare certificate sent to the printer</translation>
    </message>
    <message>
        <source>Не удалось напечатать протокол тарировки</source>
        <translation>Could not print the tare certificate</translation>
    </message>
</context>
<context>
    <name>TTrendWindow</name>
    <message>
        <source>Тренд уровня</source>
        <translation>Level trend</translation>
    </message>
    <message>
        <source>Уровень</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
</context>
</TS>

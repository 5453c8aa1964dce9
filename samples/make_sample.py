# Writes PLANETS.DBF, the sample table that scripts/run.sh lists, and MISSIONS.DBF, which the
# README joins with it in SQL, with python3-dbf (Debian's package; run this with
# /usr/bin/python3). The files are kept in the tree; run this only to make them again.
import datetime
import os

import dbf

os.chdir(os.path.dirname(os.path.abspath(__file__)))
if os.path.exists('PLANETS.DBF'):
    os.remove('PLANETS.DBF')
t = dbf.Table('PLANETS.DBF', 'NAME C(8); ORDER N(2,0); DIAMETER N(7,0); GRAVITY N(6,2); MOONS N(3,0); '
              'RINGS L; FLYBY D; FIRSTPROBE C(12)', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
for row in [
    ('Mercury', 1, 4879, 3.70, 0, False, datetime.date(1974, 3, 29), 'Mariner 10'),
    ('Venus', 2, 12104, 8.87, 0, False, datetime.date(1962, 12, 14), 'Mariner 2'),
    ('Earth', 3, 12756, 9.81, 1, False, None, ''),
    ('Mars', 4, 6792, 3.71, 2, False, datetime.date(1965, 7, 15), 'Mariner 4'),
    ('Jupiter', 5, 142984, 24.79, 95, True, datetime.date(1973, 12, 4), 'Pioneer 10'),
    ('Saturn', 6, 120536, 10.44, 146, True, datetime.date(1979, 9, 1), 'Pioneer 11'),
    ('Uranus', 7, 51118, 8.69, 28, True, datetime.date(1986, 1, 24), 'Voyager 2'),
    ('Neptune', 8, 49528, 11.15, 16, True, datetime.date(1989, 8, 25), 'Voyager 2'),
    ('Pluto', 9, 2377, 0.62, 5, False, datetime.date(2015, 7, 14), 'New Horizons'),
]:
    t.append(row)
# Pluto is no planet since 2006: its record stays, marked deleted.
dbf.delete(t[8])
t.close()

if os.path.exists('MISSIONS.DBF'):
    os.remove('MISSIONS.DBF')
t = dbf.Table('MISSIONS.DBF', 'PROBE C(12); PLANET C(8); LAUNCHED D; KIND C(8)', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
for row in [
    ('Mariner 10', 'Mercury', datetime.date(1973, 11, 3), 'flyby'),
    ('MESSENGER', 'Mercury', datetime.date(2004, 8, 3), 'orbiter'),
    ('Venera 7', 'Venus', datetime.date(1970, 8, 17), 'lander'),
    ('Magellan', 'Venus', datetime.date(1989, 5, 4), 'orbiter'),
    ('Viking 1', 'Mars', datetime.date(1975, 8, 20), 'lander'),
    ('Curiosity', 'Mars', datetime.date(2011, 11, 26), 'rover'),
    ('Galileo', 'Jupiter', datetime.date(1989, 10, 18), 'orbiter'),
    ('Juno', 'Jupiter', datetime.date(2011, 8, 5), 'orbiter'),
    ('Cassini', 'Saturn', datetime.date(1997, 10, 15), 'orbiter'),
    ('Voyager 2', 'Uranus', datetime.date(1977, 8, 20), 'flyby'),
    ('Voyager 2', 'Neptune', datetime.date(1977, 8, 20), 'flyby'),
    ('New Horizons', 'Pluto', datetime.date(2006, 1, 19), 'flyby'),
]:
    t.append(row)
t.close()

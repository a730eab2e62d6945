// SPDX-License-Identifier: MIT
#include "content/wonder_texts.h"

namespace velmora {

// Plain ASCII throughout: the HUD fonts draw only codes 32..125, so typographic
// quotes and dashes would simply vanish on screen.
const std::array<std::string_view, kSiteCount> kWonderDescriptions = {
    // 0: Eiffel Tower
    "Gustave Eiffel's engineering company raised this wrought-iron lattice tower on "
    "the Champ de Mars for the World's Fair of 1889, which marked a century since the "
    "French Revolution. Many leading artists attacked it as an eyesore, and it was "
    "meant to stand for only twenty years. Its value for radio saved it. At about 300 "
    "metres it was the tallest structure made by humans until 1930, and today it is "
    "among the most visited monuments anywhere.",
    // 1: Neuschwanstein Castle
    "King Ludwig II of Bavaria had this romantic castle built as his private retreat "
    "on a rugged hill above the Pollat gorge. It was inspired by medieval legends and "
    "the operas of Richard Wagner. Work began in 1869, but the king stayed there only "
    "a few months before his death in 1886 left it unfinished. It opened to visitors "
    "soon after and now draws over a million people a year.",
    // 2: Colosseum
    "Begun by Emperor Vespasian around 70 A.D. and opened by his son Titus in 80 A.D. "
    "with 100 days of games, the Flavian Amphitheatre is the largest amphitheatre the "
    "Romans ever built. Its oval of travertine, tuff and brick-faced concrete held "
    "perhaps 50,000 spectators, who came to watch gladiator fights, animal hunts and "
    "public executions. Earthquakes and centuries of stone robbing took away much of "
    "its outer ring, yet it remains a symbol of Rome and of the engineering skill of "
    "its empire.",
    // 3: Acropolis
    "After the Persians burned its old temples, the rocky hill above Athens was "
    "topped with new marble ones in the 5th century B.C. Under Pericles, the "
    "architects Ictinus and Callicrates built the Parthenon for the goddess Athena, "
    "with sculpture overseen by Phidias. The great Propylaea gateway, the small "
    "temple of Athena Nike and the Erechtheion with its maiden columns followed. "
    "These buildings shaped Western architecture for centuries.",
    // 4: Hagia Sophia
    "Emperor Justinian I had this great church built in Constantinople in just five "
    "years, from 532 to 537 A.D. The architects Anthemius of Tralles and Isidore of "
    "Miletus gave it a vast dome, over 30 metres across, that seems to float on a "
    "ring of forty windows. For close to a thousand years it was the largest "
    "cathedral in the world. After the Ottoman conquest of 1453 it became a mosque, "
    "then a museum, and since 2020 it has once again served as a mosque.",
    // 5: Pyramids of Giza
    "The Great Pyramid was built for the pharaoh Khufu around 2560 B.C. and rose "
    "about 146 metres, a height no building topped for more than 3,800 years. It is "
    "the oldest of the Seven Wonders of the Ancient World and the only one that still "
    "stands.\n\r\n\r"
    "Beside it stand the pyramids of Khafre and Menkaure, smaller temples and tombs, "
    "and the Great Sphinx, carved from the bedrock of the plateau. Millions of "
    "limestone and granite blocks were quarried, moved and set in place with copper "
    "tools, ramps and sledges, by skilled crews of paid workers rather than slaves, "
    "as most archaeologists now believe.",
    // 6: Petra
    "Petra was the capital of the Nabataeans, Arab merchants who grew rich on the "
    "caravan routes carrying incense and spices. They carved tombs, temples and halls "
    "into the rose-red sandstone cliffs of southern Jordan and built channels and "
    "cisterns to store the desert's scarce water. Visitors reach the city through the "
    "Siq, a narrow gorge that opens onto the famous Treasury. Rome annexed Petra in "
    "106 A.D. Long forgotten in the West, it was visited by a Swiss traveller in "
    "disguise in 1812.",
    // 7: Kremlin
    "Moscow grew up around this hilltop fortress above the Moskva River. It was first "
    "ringed by wooden walls in the 12th century. Its red brick walls and towers were "
    "raised by Italian architects for Ivan III in the late 15th century, enclosing "
    "palaces and golden-domed cathedrals. Beside them lies Red Square, whose name "
    "once meant beautiful, with the bright domes of St. Basil's Cathedral at its "
    "south end. The Kremlin is now the official seat of the Russian president.",
    // 8: Taj Mahal
    "The Mughal emperor Shah Jahan built this mausoleum in Agra in memory of his "
    "beloved wife Mumtaz Mahal, who died in childbirth in 1631. Thousands of artisans "
    "worked for about twenty years on its white marble tomb, its mosque and its "
    "gardens beside the Yamuna River. Its walls are inlaid with flowers of "
    "semi-precious stones and lines of calligraphy. Shah Jahan himself was later laid "
    "to rest there beside her.",
    // 9: Angkor
    "From the 9th to the 15th century Angkor was the heart of the Khmer Empire. Its "
    "most famous temple, Angkor Wat, was built in the early 12th century for King "
    "Suryavarman II and dedicated to the god Vishnu; it is counted as the largest "
    "religious monument in the world and it appears on the flag of Cambodia. Nearby "
    "stand the walled city of Angkor Thom, the Bayon with its many smiling stone "
    "faces, and Ta Prohm, gripped by huge tree roots. Canals and reservoirs served "
    "the city.",
    // 10: Great Wall
    "The Great Wall is not one wall but many, built by different dynasties over some "
    "two thousand years to guard the northern frontier of China. The first emperor, "
    "Qin Shi Huang, linked older walls after 221 B.C., but most of what stands today "
    "was built in brick and stone under the Ming dynasty. Watchtowers along the wall "
    "passed warnings by smoke or fire signals.",
    // 11: Kiyomizu Temple
    "Kiyomizu-dera, the Temple of Pure Water, stands on the wooded slopes of Mount "
    "Otowa in eastern Kyoto. Tradition dates its founding to the late 8th century, "
    "and its main hall was rebuilt in 1633. The hall's broad wooden stage juts out "
    "over the hillside on tall pillars, joined in the old way, without nails, and "
    "offers a famous view of cherry blossoms in spring and red maples in autumn. "
    "Below it, the Otowa waterfall splits into three streams, and visitors drink from "
    "them in the hope of long life, success in study or luck in love.",
    // 12: Sydney Opera House
    "In 1957 the Danish architect Jorn Utzon won an international competition with "
    "his design of shell-like roofs rising from Bennelong Point in Sydney Harbour. "
    "Building the shells proved so hard that the project ran ten years late and far "
    "over budget; Utzon left it in 1966 before it was finished. It was opened by "
    "Queen Elizabeth II in October 1973. More than a million white and cream tiles "
    "made in Sweden cover its sails. Today it stages well over a thousand "
    "performances every year. In 2007 it became a World Heritage Site.",
    // 13: Statues of Easter Island
    "The Rapa Nui people of this remote Pacific island carved nearly a thousand giant "
    "stone statues, called moai, most of them from the soft volcanic rock of the Rano "
    "Raraku quarry. The figures are thought to stand for honoured ancestors, and many "
    "were set on stone platforms called ahu, with their backs to the sea, watching "
    "over the villages. How the islanders moved such massive statues is still "
    "debated. By the late 19th century all of the standing moai had fallen; a number "
    "have been raised again over recent decades.",
    // 14: Pyramid at Chichen Itza
    "El Castillo, also called the Temple of Kukulcan, rises some 30 metres above the "
    "Maya city of Chichen Itza. Each of its four sides has a stairway of 91 steps, "
    "and with the top platform they add up to 365, the days of a year. Around the "
    "spring and autumn equinoxes, the late afternoon sun casts a pattern of light and "
    "shadow on the north stairs that looks like a serpent crawling down to the stone "
    "snake head at its foot. An older, smaller pyramid lies hidden within it.",
    // 15: Statue of Liberty
    "Liberty Enlightening the World was a gift from the people of France to the "
    "United States. The sculptor Frederic Auguste Bartholdi shaped her copper skin, "
    "and Gustave Eiffel designed the iron framework that holds it up. Shipped across "
    "the Atlantic in 214 crates, the statue was dedicated in October 1886 on Bedloe's "
    "Island in New York Harbor. With her torch and a tablet dated July 4, 1776, she "
    "welcomed millions of immigrants arriving by sea. Her thin copper has weathered "
    "to its famous green patina.",
    // 16: Machu Picchu
    "In the 15th century the Inca built this citadel on a ridge high in the Andes "
    "above the Urubamba River valley, probably as a royal estate for the ruler "
    "Pachacuti. Its finest temples and halls are made of precisely cut granite blocks "
    "that fit together without mortar. The site was abandoned around the time of the "
    "Spanish conquest and the invaders never found it. Hiram Bingham brought it to "
    "international attention in 1911, guided there by local farmers who knew it well.",
    // 17: Christ Redeemer
    "The statue of Christ with outspread arms stands on the summit of Corcovado "
    "mountain, some 700 metres above Rio de Janeiro. Designed by the engineer Heitor "
    "da Silva Costa and sculpted by Paul Landowski, it was built of reinforced "
    "concrete covered with a mosaic of small soapstone tiles. The figure itself is "
    "about 30 metres tall, with arms spanning some 28 metres, and it was opened in "
    "1931. It is struck by lightning several times a year.",
    // 18: Alhambra
    "The red fortress of the Alhambra crowns a hill above Granada. Its palaces were "
    "built mainly in the 13th and 14th centuries by the Nasrid rulers, the last "
    "Muslim kings of Spain. Behind plain outer walls lie courtyards with pools and "
    "fountains, such as the Court of the Lions, and rooms decorated with carved "
    "stucco, tiles and verses in Arabic. After 1492 it passed to the Catholic "
    "Monarchs, and Charles V later added a Renaissance palace.",
    // 19: Timbuktu
    "Timbuktu was founded around the 12th century near the Niger River at the "
    "southern edge of the Sahara. It grew rich on caravans trading gold, salt and "
    "other goods across the desert. Under the Mali and Songhai empires it became a "
    "renowned centre of Islamic learning, with scholars teaching at its great mosques "
    "of Djinguereber, Sankore and Sidi Yahia. These mosques are built of earth, and "
    "local people replaster them regularly to shield them from the rains. Families of "
    "the city have kept many thousands of old manuscripts over the centuries. Its "
    "name has long stood for a place at the far end of the earth.",
    // 20: Stonehenge
    "Stonehenge was raised in several stages on Salisbury Plain in southern England, "
    "from a ring of ditch and bank around 3000 B.C. to the great stone circle of "
    "around 2500 B.C. The huge sarsen stones came from about 25 kilometres away, but "
    "the smaller bluestones were hauled all the way from the Preseli Hills in west "
    "Wales. The stones line up with sunrise at midsummer and sunset at midwinter.",
};

}  // namespace velmora

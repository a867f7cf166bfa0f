cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = (b / (2u | 1));
  a ^= (min(id, a) * 1090784335u);
  [forcecase] switch ((id | 52410267u) & 7) {
  case 5: {
    [branch] if (int(b) < int(d)) {
      d ^= a;
    }
    [branch] if ((((b << (id & 31)) ^ uint(max(int(b), int(16u)))) & 1) == 0) {
      u ^= max(u, (v ^ 3420827250u));
      [forcecase] switch ((v - 400974299u) & 7) {
      case 2: {
        b ^= max((a << (1550678978u & 31)), (b % (3123851136u | 2)));
        [branch] if (int((v ^ b)) >= int((a - 809797191u))) { d ^= id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4: {
        v ^= ((u * v) >> (v & 31));
        a ^= ((d * a) - (uint(abs(int(id)))));
        break;
      }
      case 0: {
        c ^= (reversebits(b));
        v += ((uniforms[2].z << (153062263u & 31)) >> ((uniforms[1].z & 7u) & 31));
        break;
      }
      case 5: {
        c = ((b ^ b) << (((id & 7) < 3 ? id : id) & 31));
        b ^= (uint(min(int(a), int(id))) % ((uint(abs(int(uniforms[2].z)))) | 2));
        break;
      }
      case 6: {
        { uint t = d; d = a; a = t; }
        { uint t = d; d = a; a = t; }
        break;
      }
      }
      { uint t = d; d = c; c = t; }
    }
    break;
  }
  default: {
    { uint t = c; c = d; d = t; }
    [branch] if (((v ^ uniforms[0].z) & 3) != (uint(min(int(v), int(3424010277u))) & 3)) { array[(uint(abs(int(id)))) & 3] = ((firstbitlow(d)) >> (2713928375u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7: {
    [branch] if (int(a) < int((countbits(c)))) {
      [branch] if (int(array[c & 3]) < int(id)) {
        d += ((a % (d | 2)) << ((d << (4249793355u & 31)) & 31));
      } else {
        b = ((c << (id & 31)) >= (d << (a & 31)) ? c : max(u, 1467739285u));
        a += uint(max(int((c & 831856998u)), int(2104082784u)));
        array[(a | a) & 3] = uint(int((uint(abs(int(id))))) >> (a & 31));
      }
      d ^= c;
    }
    break;
  }
  }
  [branch] if (((u - id) & 3) != (uint(max(int(c), int(a))) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      d = uint(min(int(max(c, u)), int(559702403u)));
    } }
    [branch] if (((uint(int(c) >> (b & 31)) ^ uint(max(int(a), int(id)))) & 1) == 0) {
      b = (min(c, a) >> ((a ^ 1129978894u) & 31));
    } else {
      [branch] if (int(uniforms[uniforms[2].z & 3].w) < int((v >> (v & 31)))) {
        b ^= ((id >= d ? d : b) - 7u);
        a += uint(max(int((v % (1u | 2))), int(uint(int(d) >> (b & 31)))));
      }
      d = ((c / (b | 1)) >= (v % (id | 2)) ? array[d & 3] : (b + c));
      [forcecase] switch ((countbits(d)) & 7) {
      case 2:
      case 5: {
        v = (uint(abs(int((u / (u | 1))))));
        b += uniforms[(u - v) & 3].w;
        break;
      }
      case 0:
      case 1: {
        c = d;
        break;
      }
      }
    }
    d = min(uint(min(int(id), int(3440876507u))), v);
    array[(c * 4196691282u) & 3] = (uint(max(int(d), int(b))) - (c | 3116987727u));
  }
  [branch] if ((v >> (1124787146u & 31)) < (uniforms[1].z - 1886650795u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  array[d & 3] = uint(min(int(id), int((b << (5u & 31)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

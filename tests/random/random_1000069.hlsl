cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((~u) < min(id, c)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b ^= uint(max(int((((c ^ a) & 1) == 0 ? d : a)), int((countbits(uniforms[2].z)))));
      [forcecase] switch ((b + d) & 7) {
      case 6:
      case 0: {
        [branch] if (int((i0 % (i0 | 2))) < int((u >> (3978388034u & 31)))) { a = c; break; }
        [branch] if ((id & 7) < 4) { break; }
        break;
      }
      case 7: {
        c += ((d + 905005346u) * 2147483648u);
        u ^= uniforms[(v / (u | 1)) & 3].w;
        break;
      }
      case 2: {
        u ^= v;
        d ^= min(c, 3182914113u);
        break;
      }
      case 4: {
        u ^= (u | 64u);
        b ^= (uint(abs(int(uint(int(u) >> (2u & 31))))));
        break;
      }
      }
      [branch] if ((int(i0) >= int(uniforms[2].z) ? u : uniforms[0].z) < uniforms[2].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { uint t = d; d = c; c = t; }
    } }
    [branch] if (((-d) & 3) != (((id & 7) < 4 ? d : uniforms[0].z) & 3)) {
      [forcecase] switch (id & 7) {
      case 3: {
        u = ((uniforms[1].z / (65535u | 1)) | 2238939154u);
        break;
      }
      case 7: {
        c += uint(int(u) >> (uint(max(int(id), int(340705257u))) & 31));
        break;
      }
      default: {
        b ^= (id - 1816257896u);
        d ^= uint(max(int(uint(int(d) >> (64u & 31))), int(489600685u)));
        break;
      }
      }
    } else {
      v = (uniforms[v & 3].w < (uniforms[1].z >> (3928318707u & 31)) ? (uniforms[2].z | v) : min(v, uniforms[3].z));
    }
    v = (firstbithigh((v < uniforms[0].z ? u : uniforms[2].z)));
  } else {
    [forcecase] switch ((v ^ 802181916u) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u += (uniforms[0].z * uint(int(uniforms[1].z) >> (v & 31)));
        b ^= id;
        [branch] if ((reversebits(uniforms[1].z)) >= u) { continue; }
        array[array[a & 3] & 3] = (((uint(min(int(b), int(a))) ^ (countbits(b))) & 1) == 0 ? (b - b) : uint(int(a) >> (d & 31)));
      } }
      break;
    }
    case 5: {
      [forcecase] switch ((reversebits(u)) & 7) {
      case 6: {
        c ^= v;
        v = u;
        break;
      }
      default: {
        v += (min(u, uniforms[3].z) < (v >> (v & 31)) ? (int(u) < int(u) ? uniforms[2].z : u) : uniforms[v & 3].w);
        break;
      }
      case 4: {
        { uint t = d; d = b; b = t; }
        break;
      }
      case 3: {
        a ^= (b ^ (b / (1515111960u | 1)));
        break;
      }
      case 7: {
        b += uint(max(int(uint(max(int(a), int(c)))), int(max(c, uniforms[1].z))));
        a += ((d / (3427536626u | 1)) & 0u);
        break;
      }
      case 2: {
        c += uint(max(int((uniforms[1].z >> (1289872301u & 31))), int(max(d, 1274027435u))));
        d ^= ((c - a) + (id + id));
        break;
      }
      }
      break;
    }
    case 3: {
      b = uint(max(int((id | 778098538u)), int((d & d))));
      b += min(uint(max(int(c), int(d))), 1805395659u);
      break;
    }
    }
    [branch] if (int((-u)) < int(uint(int(v) >> (uniforms[3].z & 31)))) {
      [forcecase] switch (((id & 7) < 6 ? c : c) & 7) {
      default: {
        b += (uint(max(int(d), int(787102548u))) << ((a % (255u | 2)) & 31));
        break;
      }
      case 5: {
        b += ((b & 2312944735u) - (b + d));
        c += ((uniforms[0].z | 1113212424u) % (4197134551u | 2));
        break;
      }
      case 1: {
        a += array[(a ^ 1858274236u) & 3];
        b += id;
        break;
      }
      }
      c = (reversebits(d));
      b = ((b % (id | 2)) * (c / (c | 1)));
    } else {
      d = ((id & 7) < 4 ? uint(int(a) >> (3147696037u & 31)) : a);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(uint(max(int(i0), int(488114408u)))) < int((i0 * uniforms[1].z))) { break; }
        [branch] if (array[id & 3] >= c) { u += ((i0 - u) << ((uniforms[3].z / (7u | 1)) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
    [branch] if ((v / (u | 1)) < uint(int(v) >> (0u & 31))) {
      v ^= (max(v, u) - 2426907823u);
    } else {
      [branch] if ((((d << (2147483648u & 31)) ^ a) & 1) == 0) {
        a += b;
        a = (uint(min(int(c), int(32u))) ^ 1661262000u);
        u = v;
      } else {
        v += (firstbithigh((v % (uniforms[0].z | 2))));
        d += id;
        a += (id & 1365329346u);
        array[(d >> (3199293052u & 31)) & 3] = ((firstbitlow(c)) >> (uint(min(int(v), int(a))) & 31));
      }
      [branch] if (((v ^ (uniforms[3].z & 2193483829u)) & 1) == 0) { array[((b & 3) != (uniforms[2].z & 3) ? d : d) & 3] = uint(min(int((uniforms[3].z % (id | 2))), int(3u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [branch] if (int(a) < int((c % (7u | 2)))) {
      b = (max(v, 175798508u) / (id | 1));
      b = ((v ^ b) / (2184640649u | 1));
    } else {
      [forcecase] switch (c & 7) {
      case 4: {
        u = (uniforms[u & 3].w | 3935568575u);
        break;
      }
      case 7: {
        array[(((b ^ b) & 1) == 0 ? b : c) & 3] = id;
        break;
      }
      case 5: {
        { uint t = a; a = b; b = t; }
        break;
      }
      case 6: {
        [branch] if (c >= (d % (84038693u | 2))) { a ^= (uint(int(a) >> (64u & 31)) % ((uniforms[3].z | id) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        a += ((d ^ d) / ((d * a) | 1));
        d ^= u;
        break;
      }
      }
      [branch] if ((u % (v | 2)) >= uniforms[3].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (a & 7) {
      case 0: {
        v += uint(min(int(uint(max(int(v), int(uniforms[0].z)))), int(7u)));
        break;
      }
      case 1: {
        u = ((v | u) % ((uniforms[0].z / (u | 1)) | 2));
        break;
      }
      case 2: {
        u = uniforms[(v & 2019411833u) & 3].w;
        u = uniforms[1].z;
        break;
      }
      case 6: {
        array[((id & 7) < 4 ? d : id) & 3] = (d << (a & 31));
        v = max((u / (v | 1)), (uniforms[2].z % (2689602818u | 2)));
        break;
      }
      case 3: {
        d += (firstbitlow((a | 957495423u)));
        [branch] if (int(uint(int(c) >> (4294967295u & 31))) >= int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u ^= uniforms[(reversebits(u)) & 3].w;
        [branch] if (int(array[c & 3]) >= int((b % (a | 2)))) { b ^= uint(min(int(a), int((b - 560884281u)))); continue; }
      } }
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((uniforms[2].z >> (u & 31)) & 3) != (uniforms[i0 & 3].w & 3)) { u += (min(i0, 602901322u) * 2055319642u); continue; }
    array[(uniforms[0].z < id ? uniforms[0].z : u) & 3] = (uint(max(int(d), int(i0))) & b);
  } }
  b = array[(countbits(d)) & 3];
  array[(firstbithigh(a)) & 3] = uint(max(int((d ^ id)), int(c)));
  u += uint(int((((u ^ uniforms[3].z) & 1) == 0 ? uniforms[2].z : v)) >> ((u >= u ? v : v) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (uniforms[u & 3].w & 7) {
  case 2:
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u += (uint(int(uniforms[2].z) >> (v & 31)) >> (uniforms[i0 & 3].w & 31));
        v ^= uniforms[min(i1, i1) & 3].w;
        b = array[(uint(abs(int(a)))) & 3];
        c += ((i1 + u) >> (3983424817u & 31));
      } }
    } }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (uint(min(int(v), int(2413409213u))) >= v) {
        b += uniforms[0].z;
      }
      [branch] if (((min(b, 2084559863u) ^ b) & 1) == 0) { array[(i0 * d) & 3] = (c - 28390487u); discard; }
      [branch] if (uint(min(int(uniforms[3].z), int(u))) < (i0 << (u & 31))) { v ^= (((u & 3) != (uniforms[1].z & 3) ? u : uniforms[0].z) * (i0 % (1447749075u | 2))); continue; }
      [forcecase] switch ((id < b ? b : b) & 7) {
      case 4: {
        b ^= uniforms[a & 3].w;
        break;
      }
      case 2: {
        [branch] if (int(u) < int(uniforms[v & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        [branch] if ((id + id) < (int(c) < int(c) ? c : b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = ((d ^ b) ^ (c + d));
        break;
      }
      case 7: {
        array[(-uniforms[0].z) & 3] = ((c / (2193591277u | 1)) | 5u);
        break;
      }
      case 5: {
        v += (int(uniforms[uniforms[0].z & 3].w) < int(v) ? (~uniforms[1].z) : (v / (v | 1)));
        break;
      }
      }
    } }
    [forcecase] switch (uniforms[v & 3].w & 7) {
    case 1: {
      [forcecase] switch ((uniforms[1].z ^ 3u) & 7) {
      case 0: {
        u += u;
        break;
      }
      case 6: {
        b += (a - 3u);
        break;
      }
      }
      u = max(v, 2233614252u);
      break;
    }
    case 4: {
      [branch] if ((uint(abs(int(u)))) < (u * u)) {
        c = a;
        u ^= ((countbits(uniforms[1].z)) + 2929656574u);
        c += d;
        d ^= (id % (3773560821u | 2));
      } else {
        d += uint(min(int((reversebits(d))), int(255u)));
        d += (min(u, id) * 2u);
        u += ((v / (837559397u | 1)) - 4294967280u);
        d = id;
      }
      v += (uniforms[uniforms[1].z & 3].w % ((u & 512673044u) | 2));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c = a;
        v = (firstbithigh((u + v)));
        d ^= uniforms[uint(max(int(b), int(6618022u))) & 3].w;
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u = (firstbithigh(uint(min(int(i0), int(320365999u)))));
        [branch] if ((((v & uniforms[2].z) ^ u) & 1) == 0) { d ^= (uint(max(int(a), int(3871688975u))) - 255u); break; }
      } }
      break;
    }
    case 7: {
      { uint t = d; d = b; b = t; }
      break;
    }
    case 2: {
      b = uniforms[uint(max(int(a), int(c))) & 3].w;
      break;
    }
    default: {
      [branch] if ((d + b) >= (c ^ 2623663391u)) {
        { uint t = a; a = c; c = t; }
        v = (firstbitlow(v));
        a += ((u - 255u) / (b | 1));
      } else {
        c ^= uint(int(uniforms[b & 3].w) >> (3u & 31));
        array[(c * d) & 3] = id;
        a = ((id % (3618691456u | 2)) / ((d % (31u | 2)) | 1));
        c += ((b >> (31u & 31)) - 3050478418u);
      }
      [forcecase] switch (uniforms[a & 3].w & 7) {
      case 1: {
        d = (~d);
        u ^= (firstbitlow((u % (2725024941u | 2))));
        break;
      }
      case 2: {
        a = uint(int(uint(max(int(d), int(u)))) >> (uniforms[a & 3].w & 31));
        break;
      }
      default: {
        a += ((~id) >> (uniforms[b & 3].w & 31));
        break;
      }
      case 3: {
        d = (uint(abs(int(uint(max(int(id), int(1042909790u)))))));
        break;
      }
      case 4: {
        { uint t = d; d = a; a = t; }
        { uint t = d; d = a; a = t; }
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 1: {
    u = uint(max(int((~u)), int(2165573248u)));
    a ^= max(b, (b / (4294967295u | 1)));
    break;
  }
  case 0:
  case 6: {
    [forcecase] switch ((a ^ d) & 7) {
    case 0: {
      [branch] if (int(uint(max(int(id), int(c)))) < int((u * id))) {
        c += (uint(int(b) >> (3u & 31)) << (5u & 31));
        d += id;
        { uint t = d; d = a; a = t; }
      } else {
        a = (~(firstbitlow(d)));
        { uint t = c; c = a; a = t; }
        [branch] if ((firstbitlow(u)) < (uniforms[1].z % (1856396219u | 2))) { u += uint(min(int(v), int((firstbitlow(v))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 6:
    case 3: {
      [branch] if (uniforms[uniforms[3].z & 3].w >= min(a, 1180744770u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      [branch] if (int(uint(max(int(c), int(2312954701u)))) >= int(d)) { d += (c / (id | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 4: {
      [branch] if (id >= uint(max(int(c), int(32u)))) {
        array[(b ^ 2262998132u) & 3] = ((b | 31u) | 0u);
        v = min((u | 64u), (u & u));
      }
      break;
    }
    case 2: {
      u ^= (uniforms[v & 3].w % ((u / (uniforms[2].z | 1)) | 2));
      break;
    }
    }
    break;
  }
  }
  [forcecase] switch (id & 7) {
  default: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      c = (int(array[id & 3]) < int((d << (d & 31))) ? d : (id % (c | 2)));
      [branch] if (uint(int(c) >> (5u & 31)) < (a * a)) {
        a = (max(c, 4294967295u) / (1757208580u | 1));
      }
    } }
    break;
  }
  case 6: {
    [branch] if (int(uniforms[c & 3].w) >= int((~a))) {
      u ^= (firstbitlow((uniforms[3].z ^ uniforms[1].z)));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b += (uniforms[d & 3].w * (uint(abs(int(b)))));
        array[(id >> (c & 31)) & 3] = a;
        [branch] if ((((a - uniforms[2].z) ^ array[uniforms[3].z & 3]) & 1) == 0) { continue; }
      } }
      array[(d + a) & 3] = uniforms[0].z;
      { uint t = d; d = a; a = t; }
    }
    break;
  }
  case 4: {
    c = (countbits((id ^ c)));
    break;
  }
  }
  c += ((((id | 16777215u) ^ (a >> (255u & 31))) & 1) == 0 ? d : uint(int(b) >> (4167607527u & 31)));
  [branch] if (int(id) >= int((b / (a | 1)))) {
    array[(id * v) & 3] = a;
    [branch] if ((id & 7) < 5) {
      v += uint(int((~v)) >> (uint(int(uniforms[3].z) >> (v & 31)) & 31));
      a = ((reversebits(uniforms[1].z)) << (min(a, c) & 31));
      b = u;
      b ^= (c << (2469093651u & 31));
    } else {
      [branch] if ((min(uniforms[3].z, 7u) & 3) != (uint(int(a) >> (b & 31)) & 3)) { b = max((c / (d | 1)), id); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    d = b;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (i0 >= (v < u ? u : u)) {
        u = uint(int((v ^ 3210183217u)) >> (uint(max(int(i0), int(0u))) & 31));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c = (countbits(uint(min(int(id), int(16777215u)))));
        u ^= (reversebits((v - i1)));
        a = uint(max(int(min(a, id)), int((((b ^ a) & 1) == 0 ? a : a))));
      } }
      u ^= (uniforms[uniforms[1].z & 3].w | 1013878236u);
      { uint t = c; c = a; a = t; }
    } }
  } else {
    [branch] if ((id & 7) < 2) {
      [branch] if (((v ^ (v * v)) & 1) == 0) { { uint old; InterlockedExchange(slots[id], d, old); d ^= old; } discard; }
      c = b;
    } else {
      c ^= (-id);
      d ^= (array[c & 3] + a);
      u += v;
    }
    c = uint(min(int((id % (1072665527u | 2))), int(2147483648u)));
    [branch] if ((uniforms[1].z >= v ? v : u) < min(u, uniforms[1].z)) {
      u ^= uint(min(int((uniforms[1].z + 3079836859u)), int(4135400150u)));
    } else {
      v += (uint(min(int(v), int(uniforms[3].z))) ^ u);
    }
    d ^= (uint(min(int(b), int(id))) * (id << (2u & 31)));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch ((d >> (d & 31)) & 7) {
    case 1: {
      [branch] if (int((uniforms[1].z - v)) >= int((v - v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 0:
    case 7: {
      [branch] if ((uniforms[1].z + d) >= (id < a ? b : b)) { discard; }
      break;
    }
    }
  } }
  [forcecase] switch ((id + 1309898596u) & 7) {
  default:
  case 1: {
    v += uint(max(int(min(v, 339305588u)), int(v)));
    break;
  }
  case 2: {
    c ^= c;
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int(uint(max(int(c), int(a)))) < int((uint(abs(int(a)))))) {
        [branch] if ((uint(max(int(a), int(2930204638u))) & 3) != ((id & 1902629179u) & 3)) { v ^= ((i0 * 1189507254u) ^ 2558005228u); break; }
      } else {
        u += (uniforms[v & 3].w < uniforms[i1 & 3].w ? uint(int(i1) >> (i1 & 31)) : (i1 * 2147483648u));
        d = ((d % (d | 2)) - uint(int(c) >> (1686887124u & 31)));
        u ^= u;
        [branch] if ((a * 2173220137u) < (a / (a | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }

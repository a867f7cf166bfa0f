cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = v;
  [forcecase] switch ((b << (b & 31)) & 7) {
  default: {
    [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).z))) < int((id >> (b & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 3: {
    [forcecase] switch ((d + c) & 7) {
    case 6: {
      [branch] if (c < ((id & 7) < 4 ? c : d)) {
        c = d;
        array[uint(min(int(v), int(3046993615u))) & 3] = (int(array[d & 3]) < int((d | d)) ? (reversebits(b)) : d);
        v ^= ((uint(abs(int(u)))) << ((v ^ 2834183903u) & 31));
        c ^= (firstbithigh(uniforms[2].z));
      } else {
        d = ((a & 3) != ((d * 2719102476u) & 3) ? a : (c * 1601963431u));
        { precise uint t = (uniforms[2].z + 2u); c += t; }
      }
      array[max(uniforms[2].z, 3619395127u) & 3] = d;
      break;
    }
    case 2: {
      [branch] if (int((-u)) >= int((a & id))) {
        c ^= d;
        { uint t = d; d = a; a = t; }
      } else {
        { uint old; InterlockedMax(slots[id], (c % (c | 2)), old); d ^= old; }
      }
      break;
    }
    default: {
      { uint old; InterlockedOr(slots[id], uint(int(b) >> (id & 31)), old); c ^= old; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = c; a += t; }
        u ^= max(uint(min(int(i0), int(u))), 1440451722u);
      } }
      break;
    }
    }
    break;
  }
  case 4: {
    [branch] if ((((v >> (v & 31)) ^ (int(uniforms[1].z) >= int(v) ? uniforms[3].z : uniforms[3].z)) & 1) == 0) {
      [branch] if (int(a) < int((u & d))) {
        a ^= (firstbithigh((v | d)));
      } else {
        [branch] if ((c ^ 1748616480u) < (d / (1789462230u | 1))) { c = texels.Load(int3(d & 7, (v / (65535u | 1)) & 7, 0)).y; discard; }
        { uint t = d; d = a; a = t; }
        d = d;
      }
      { precise uint t = ((a * 705069384u) * c); a ^= t; }
    } else {
      { precise uint t = ((b >> (204898170u & 31)) / (996559487u | 1)); a ^= t; }
      [branch] if (int((b + 16u)) < int((id / (d | 1)))) {
        b = uint(min(int(id), int((id << (a & 31)))));
      }
    }
    break;
  }
  case 1: {
    c = array[(d / (1149084460u | 1)) & 3];
    break;
  }
  case 6: {
    [branch] if ((uniforms[v & 3].w & 3) != (uniforms[0].z & 3)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = uint(int(-4294967296.5)); b ^= t; }
        b ^= (reversebits((b << (2u & 31))));
        c = (uint(max(int(id), int(c))) ^ 2909623491u);
      } }
    }
    a = b;
    break;
  }
  case 2: {
    { uint t = d; d = c; c = t; }
    [branch] if (((uniforms[2].z >> (v & 31)) & 3) != (uint(int(uniforms[3].z) >> (u & 31)) & 3)) { a = ((d / (2543039429u | 1)) % (uniforms[2].z | 2)); discard; }
    break;
  }
  }
  [branch] if ((id & 7) < 1) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { uint t = a; a = d; d = t; }
      [branch] if (int(i0) < int(u)) {
        b = ((id & 7) < 2 ? (v % (2147483648u | 2)) : uint(int(b) >> (2917197596u & 31)));
      } else {
        [branch] if (int(uint(max(int(d), int(2999304833u)))) < int((firstbitlow(c)))) { { precise uint t = ((uint(abs(int(c)))) | (id ^ v)); d ^= t; } break; }
      }
      { precise uint t = ((double(float(int(a))) + 0.75) != double(a) ? c : 2432776489u); a += t; }
    } }
    { uint t = d; d = b; b = t; }
  }
  v = (((v & 3) != (u & 3) ? u : u) << ((uniforms[0].z * u) & 31));
  { precise uint t = a; d = t; }
  c += ((id / (31u | 1)) | 4134767549u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((countbits(v)) >= (v < uniforms[1].z ? u : uniforms[2].z)) {
    u = (uniforms[1].z | texels.Load(int3(u & 7, v & 7, 0)).w);
    [branch] if ((firstbithigh(d)) < (id % (255u | 2))) {
      [branch] if (int(a) < int((d - b))) {
        { precise uint t = uint(min(int(c), int(2u))); d ^= t; }
        array[uint(min(int(a), int(16u))) & 3] = ((a + c) & min(b, 3543550192u));
      } else {
        d ^= (uint(int(a) >> (3738872685u & 31)) * 2130428438u);
        { precise uint t = u; b += t; }
        [branch] if (int((u % (b | 2))) < int((~a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= a;
      }
      [branch] if (array[uniforms[1].z & 3] < (b / (a | 1))) {
        c += ((a ^ a) << (array[b & 3] & 31));
      } else {
        { precise uint t = uint(int((d / (399777557u | 1))) >> (3983770590u & 31)); b = t; }
        u += ((reversebits(v)) / ((uniforms[3].z / (1737685186u | 1)) | 1));
      }
    }
    [forcecase] switch ((int(u) >= int(v) ? u : u) & 7) {
    case 1:
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b += uint(max(int((a * 65u)), int((firstbitlow(b)))));
        u = u;
      } }
      array[(c * d) & 3] = a;
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int((v * v)) >= int(uniforms[1].z)) { c ^= ((a >> (id & 31)) >= uint(min(int(i0), int(a))) ? (firstbitlow(c)) : (uint(abs(int(u))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += (firstbitlow((b | 1727989334u)));
        [branch] if ((id & 7) < 3) { d ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = a; a = c; c = t; }
      } }
      break;
    }
    case 0: {
      { uint t = d; d = c; c = t; }
      break;
    }
    case 6: {
      [branch] if (uniforms[id & 3].w >= array[uniforms[1].z & 3]) {
        c ^= b;
        { precise uint t = (uint(int(a) >> (7u & 31)) << (a & 31)); a = t; }
      } else {
        array[uniforms[u & 3].w & 3] = (~(d * 1950711794u));
        c ^= ((b + id) >> (uint(max(int(d), int(16u))) & 31));
      }
      b ^= (d - uint(int(a) >> (2445691930u & 31)));
      break;
    }
    }
    v = (uint(min(int(u), int(3462582753u))) % (172030006u | 2));
  }
  [branch] if (int(uniforms[v & 3].w) < int((int(uniforms[0].z) < int(uniforms[0].z) ? uniforms[3].z : u))) {
    [forcecase] switch (v & 7) {
    case 0: {
      a ^= (firstbitlow(array[a & 3]));
      break;
    }
    case 4: {
      [forcecase] switch (uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, u & 7) + 0.5) / 8.0, 0).x)) & 7) {
      case 0: {
        v ^= (v - 3084218771u);
        break;
      }
      default: {
        { uint t = c; c = d; d = t; }
        { uint t = b; b = d; d = t; }
        break;
      }
      case 5: {
        array[(c * 2204762821u) & 3] = d;
        a += uniforms[3].z;
        break;
      }
      case 3: {
        b += (((d ^ a) & 1) == 0 ? d : (id % (v | 2)));
        c ^= a;
        break;
      }
      }
      { precise uint t = id; d = t; }
      break;
    }
    case 3: {
      [forcecase] switch ((c >= uniforms[2].z ? uniforms[2].z : c) & 7) {
      case 1: {
        { precise uint t = (array[c & 3] / (3356391564u | 1)); d = t; }
        break;
      }
      default: {
        { precise uint t = a; d += t; }
        break;
      }
      case 3: {
        array[uint(int(image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).y)) & 3] = ((a + id) | (uint(abs(int(b)))));
        break;
      }
      }
      array[(a / (3644439846u | 1)) & 3] = c;
      break;
    }
    default: {
      [branch] if (int((uniforms[0].z / (4197314624u | 1))) >= int(id)) {
        a ^= uint(min(int(uint(min(int(d), int(id)))), int((((a ^ id) & 1) == 0 ? d : b))));
        array[(uniforms[3].z / (5u | 1)) & 3] = array[(c % (uniforms[1].z | 2)) & 3];
      } else {
        [branch] if (int((id < b ? d : b)) < int(uniforms[c & 3].w)) { a ^= texels.Load(int3((b & 5u) & 7, max(id, a) & 7, 0)).w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = b; b = t; }
      }
      break;
    }
    }
    a += b;
    c = (b & (c << (v & 31)));
  } else {
    c += id;
    [branch] if (uniforms[v & 3].w < (uniforms[0].z - u)) {
      c = uint(int((b * d)) >> ((b << (2774532776u & 31)) & 31));
      [branch] if (uint(max(int(c), int(16u))) < (int(c) >= int(u) ? d : a)) {
        d += array[(-b) & 3];
        u ^= u;
        d += min(uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).y)), 31u);
        { precise uint t = array[uint(int(a) >> (id & 31)) & 3]; c ^= t; }
      } else {
        c ^= ((id & 7) < 1 ? uniforms[2].z : uint(min(int(d), int(b))));
        d += (((b & 3) != (id & 3) ? id : b) << (1987583562u & 31));
      }
    } else {
      a = uint(max(int(max(c, 2443702294u)), int(3516910374u)));
      c += v;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[((id & 7) < 3 ? b : i0) & 3] = texels.Load(int3(c & 7, uint(min(int(id), int(uniforms[1].z))) & 7, 0)).w;
      } }
    }
    { uint t = a; a = d; d = t; }
    [forcecase] switch (uniforms[0].z & 7) {
    case 7: {
      { precise uint t = min(uint(min(int(c), int(c))), max(c, 641u)); d ^= t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a += (((id & 7) < 3 ? d : d) + (firstbitlow(d)));
        [branch] if (int((v - i0)) < int((uniforms[1].z | v))) { { precise uint t = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      break;
    }
    case 4:
    case 6:
    default: {
      u = u;
      d = min(max(c, 4246322878u), uniforms[3].z);
      break;
    }
    case 2: {
      { precise uint t = ((((b ^ c) & 1) == 0 ? d : id) + 2147483647u); c ^= t; }
      { precise uint t = (uint(int(b) >> (4294967295u & 31)) * 1638876641u); c += t; }
      break;
    }
    case 1: {
      array[max(d, d) & 3] = uint(int((reversebits(a))) >> ((~d) & 31));
      break;
    }
    }
  }
  [branch] if (u >= uniforms[2].z) {
    [forcecase] switch (uint(max(int(uniforms[1].z), int(uniforms[3].z))) & 7) {
    case 1:
    default:
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[(v ^ 3354325253u) & 3] = (((i0 - id) & 3) != ((b >> (1117260939u & 31)) & 3) ? d : (-id));
        { precise uint t = array[max(a, d) & 3]; d ^= t; }
        d += (((id & 3) != (a & 3) ? a : c) ^ (b - v));
      } }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d += max((id < id ? b : d), texels.Load(int3(a & 7, b & 7, 0)).z);
        { precise uint t = ((id | a) >> (uint(int(c) >> (id & 31)) & 31)); c = t; }
        a ^= uint(max(int((b - a)), int(105703226u)));
        { precise uint t = ((double(b) > -4294967296.5 ? c : 3872119932u) / (((b & 3) != (b & 3) ? b : b) | 1)); d ^= t; }
      } }
      break;
    }
    case 2: {
      [branch] if (int(c) < int((v << (52171306u & 31)))) {
        [branch] if (int((int(id) >= int(c) ? id : b)) < int(array[id & 3])) { { uint t = d; d = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(d - c) & 3] = ((id | v) / (uint(max(int(id), int(a))) | 1));
      } else {
        array[(u | 6676284u) & 3] = d;
        v = ((uint(abs(int(u)))) << (469970536u & 31));
        a += min(uint(min(int(d), int(446788497u))), (id >> (32u & 31)));
        u = uint(max(int((v & u)), int(16777215u)));
      }
      break;
    }
    case 7: {
      [branch] if ((~a) >= array[a & 3]) {
        array[max(v, c) & 3] = array[b & 3];
        v = (-(uniforms[3].z << (87406284u & 31)));
      } else {
        { precise uint t = ((reversebits(v)) + (b >> (2u & 31))); b += t; }
        d += b;
        d ^= max(v, (u ^ 2226660758u));
      }
      { uint t = c; c = b; b = t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch (uint(max(int(a), int(b))) & 7) {
      case 4: {
        array[max(d, v) & 3] = a;
        break;
      }
      case 2: {
        u = (int(uint(max(int(i0), int(u)))) < int(uint(int(v) >> (v & 31))) ? (-i0) : (u >> (uniforms[2].z & 31)));
        c += uint(min(int(min(b, 1728387164u)), int(1394566531u)));
        break;
      }
      default: {
        [branch] if (v >= (uniforms[1].z ^ v)) { break; }
        break;
      }
      case 0:
      case 1: {
        [branch] if ((uniforms[0].z + i0) < uniforms[uniforms[0].z & 3].w) { c ^= array[(id & 4294967295u) & 3]; break; }
        break;
      }
      }
      a ^= uint(max(int(((a & 3) != (uniforms[0].z & 3) ? u : d)), int(65535u)));
      [branch] if (int(a) >= int((b + b))) {
        [branch] if ((id & 3) != ((firstbithigh(b)) & 3)) { { precise uint t = uint(double(int(u))); b ^= t; } continue; }
        [branch] if (int((u / (uniforms[2].z | 1))) >= int(uint(int(uniforms[0].z) >> (v & 31)))) { d += uint(max(int(a), int(id))); break; }
      }
      { precise uint t = c; b = t; }
    } }
    { precise uint t = max(a, 65u); d = t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int(i0) >= int((v - u))) { continue; }
      [branch] if ((id & 7) < 5) {
        { precise uint t = ((c < b ? a : b) | (a / (a | 1))); d += t; }
      }
      c = (-(~b));
      c += uint(min(int(((id & 7) < 4 ? u : d)), int(id)));
    } }
  } else {
    [branch] if (int((u >> (839572418u & 31))) < int(max(v, 5u))) {
      b ^= c;
      a = d;
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c = ((b * 1760878761u) & 2u);
        d ^= ((b & v) / ((a << (6230224u & 31)) | 1));
        [branch] if ((uniforms[2].z & 3) != ((a >= b ? uniforms[3].z : i0) & 3)) { { precise uint t = v; c += t; } break; }
      } }
    }
  }
  a ^= ((c - u) * v);
  [branch] if (((b - c) & 3) != (max(a, 3u) & 3)) { v = ((u - uniforms[2].z) * 714107474u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a = (max(b, 2464913749u) / (2147483648u | 1));
  [forcecase] switch ((uniforms[1].z + 1308601823u) & 7) {
  case 4: {
    { uint t = b; b = d; d = t; }
    break;
  }
  case 5: {
    [forcecase] switch ((uniforms[0].z << (2528368022u & 31)) & 7) {
    case 3: {
      [branch] if ((((reversebits(d)) ^ (id * 2545332008u)) & 1) == 0) {
        d ^= uint(min(int((int(a) >= int(v) ? id : a)), int(max(v, c))));
        v = (firstbitlow((int(u) < int(uniforms[3].z) ? u : u)));
      }
      d ^= uint(min(int(uint(int(a) >> (434645346u & 31))), int(1757493470u)));
      break;
    }
    default: {
      [branch] if (((id & 7) < 5 ? a : id) >= (a + uniforms[3].z)) {
        [branch] if ((-u) >= (uniforms[0].z >> (v & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= b;
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += u;
        { uint t = b; b = d; d = t; }
      } }
      break;
    }
    case 2: {
      { precise uint t = ((c - 2147483647u) >= texels.Load(int3(u & 7, a & 7, 0)).z ? (a % (c | 2)) : min(d, b)); d += t; }
      break;
    }
    }
    [branch] if (uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, v & 7) + 0.5) / 8.0, 0).x)) < uint(max(int(uniforms[2].z), int(uniforms[2].z)))) {
      { precise uint t = ((d ^ b) < (firstbitlow(b)) ? (reversebits(a)) : array[c & 3]); b = t; }
      d += ((c % (c | 2)) / (2883200474u | 1));
      c += ((b - d) << ((b % (2147483648u | 2)) & 31));
    } else {
      d = (d - 927173667u);
      b = id;
      c += d;
      c = uniforms[0].z;
    }
    break;
  }
  case 7: {
    u = uint(max(int((v % (uniforms[1].z | 2))), int(4294967280u)));
    break;
  }
  case 6: {
    c = uint(int(image.SampleLevel(nearest, (float2((b | 2368696448u) & 7, uniforms[b & 3].w & 7) + 0.5) / 8.0, 0).y));
    break;
  }
  case 0: {
    array[b & 3] = c;
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

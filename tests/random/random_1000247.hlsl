cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (max(u, 16777215u) >= uniforms[1].z) { b ^= uint(max(int(array[c & 3]), int((a ^ c)))); discard; }
  [branch] if (max(id, 4294967280u) < d) {
    [branch] if ((d * 2811571097u) < id) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d += uint(min(int(min(c, i0)), int(1u)));
        v ^= ((v >> (16u & 31)) << (31u & 31));
        [branch] if (((v % (1103826203u | 2)) & 3) != (uint(max(int(i0), int(3u))) & 3)) { continue; }
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[id & 3] = c;
        d += ((i0 / (954734686u | 1)) / ((uint(abs(int(b)))) | 1));
        u += ((v << (u & 31)) + uniforms[0].z);
      } }
    } else {
      [branch] if ((reversebits(b)) < (b < a ? b : d)) {
        d ^= (uniforms[2].z * (id & a));
        d ^= (min(b, u) / (a | 1));
        d = uint(max(int(uniforms[1].z), int(65u)));
        d ^= ((c | b) * (d - 1395026286u));
      } else {
        c ^= id;
        array[a & 3] = ((((u % (b | 2)) ^ (b >> (u & 31))) & 1) == 0 ? id : b);
        v += (max(uniforms[3].z, 4294967295u) >> (4294967295u & 31));
      }
      [branch] if ((d % (4096937384u | 2)) < uint(max(int(id), int(b)))) {
        c = max(b, 3829956884u);
      } else {
        a ^= ((id + c) + (a >> (b & 31)));
        b ^= u;
        u += max((v << (u & 31)), (v & v));
      }
      { uint t = c; c = a; a = t; }
      [branch] if (uint(max(int(c), int(id))) < (uint(abs(int(a))))) { discard; }
    }
  } else {
    [forcecase] switch (uint(min(int(uniforms[1].z), int(u))) & 7) {
    case 7:
    case 5:
    case 3: {
      v = (uniforms[v & 3].w + v);
      break;
    }
    }
  }
  [branch] if ((id & 7) < 1) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((b * c)) < int(v)) { u = uniforms[0].z; break; }
      [branch] if ((c >> (uniforms[2].z & 31)) < (i0 / (a | 1))) { { uint t = c; c = b; b = t; } continue; }
      c ^= uint(max(int(id), int(uniforms[0].z)));
      c ^= ((c ^ id) / ((b / (3u | 1)) | 1));
    } }
  }
  [branch] if ((d >> (4294967295u & 31)) >= a) {
    array[min(a, 3559577305u) & 3] = (countbits(b));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch ((u - uniforms[1].z) & 7) {
      case 5: {
        v ^= (v & (~u));
        break;
      }
      case 3: {
        array[id & 3] = ((min(a, c) & 3) != (array[b & 3] & 3) ? (uint(abs(int(b)))) : (reversebits(uniforms[0].z)));
        break;
      }
      default: {
        d += id;
        break;
      }
      case 1: {
        [branch] if (uint(max(int(d), int(d))) >= (b % (id | 2))) { { uint t = c; c = d; d = t; } break; }
        break;
      }
      }
      [forcecase] switch ((d + 4281623590u) & 7) {
      default: {
        a += v;
        [branch] if ((id & 7) < 5) { v ^= uint(int((uint(abs(int(v))))) >> (((uniforms[0].z & 3) != (uniforms[1].z & 3) ? uniforms[0].z : v) & 31)); discard; }
        break;
      }
      case 4: {
        u ^= max(min(i0, 624522823u), (uniforms[0].z - 1114195500u));
        break;
      }
      case 3: {
        a = (min(i0, 16u) & (c % (578868290u | 2)));
        array[uint(int(d) >> (c & 31)) & 3] = b;
        break;
      }
      case 7: {
        a = (min(a, 3776664164u) & 65535u);
        { uint t = d; d = a; a = t; }
        break;
      }
      case 6: {
        v ^= u;
        a = (uint(max(int(d), int(a))) & 1u);
        break;
      }
      case 0: {
        [branch] if ((min(id, a) & 3) != ((int(d) < int(a) ? c : u) & 3)) { break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        d ^= min(a, (c - b));
        v ^= ((-v) + (i1 / (1827192934u | 1)));
        [branch] if (b < min(a, a)) { break; }
        array[b & 3] = v;
      } }
    } }
  } else {
    { uint t = d; d = b; b = t; }
    u = ((uniforms[2].z / (uniforms[0].z | 1)) - uniforms[uniforms[1].z & 3].w);
  }
  b ^= min((countbits(id)), 4294967280u);
  v ^= ((uniforms[0].z < v ? u : v) + 8084288u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = d; d = c; c = t; }
  v = (firstbitlow((v * uniforms[2].z)));
  u = ((v | uniforms[3].z) ^ 2147483648u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    a ^= v;
    u ^= (uniforms[v & 3].w % ((firstbithigh(uniforms[3].z)) | 2));
    u ^= (uniforms[1].z - v);
    [branch] if (int(uint(int(a) >> (c & 31))) < int((a << (311559252u & 31)))) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = ((b | 1958085201u) * b);
        u = uint(int(uniforms[uniforms[1].z & 3].w) >> (1797551236u & 31));
      } }
    } else {
      [branch] if (min(d, c) < max(a, c)) {
        v = uniforms[uint(max(int(u), int(i0))) & 3].w;
        a = uint(min(int((id % (700755575u | 2))), int(3595731534u)));
        [branch] if (int(array[d & 3]) < int((c - b))) { b = (firstbithigh((d * 7u))); break; }
      } else {
        u += uint(int(uniforms[u & 3].w) >> ((uniforms[3].z / (724683855u | 1)) & 31));
        array[(b & a) & 3] = v;
        [branch] if ((max(c, d) & 3) != (min(i0, 4294967295u) & 3)) { { uint t = d; d = b; b = t; } continue; }
      }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(a >> (a & 31)) & 3] = uint(min(int(b), int(1465380225u)));
  u += u;
  u = ((uniforms[0].z * v) << ((u * uniforms[0].z) & 31));
  [branch] if (int(c) < int(c)) {
    [branch] if ((uint(int(uniforms[3].z) >> (u & 31)) & 3) != (max(uniforms[0].z, 2147483648u) & 3)) {
      array[(c >> (a & 31)) & 3] = ((d << (d & 31)) ^ 4294967295u);
      array[(b ^ 1355366487u) & 3] = (((firstbithigh(id)) & 3) != (id & 3) ? (v < b ? b : c) : (id % (id | 2)));
      b += uint(max(int(array[c & 3]), int(2087300990u)));
    }
    [forcecase] switch ((b ^ c) & 7) {
    case 7: {
      a += c;
      { uint t = d; d = b; b = t; }
      break;
    }
    case 0: {
      [branch] if ((v / (3u | 1)) >= (v * uniforms[1].z)) {
        u ^= ((v * u) % (u | 2));
        a ^= ((b | b) >> (max(b, 4181152794u) & 31));
      }
      [branch] if ((v ^ u) >= u) {
        array[(d ^ d) & 3] = c;
      } else {
        u = (max(uniforms[3].z, u) ^ uniforms[v & 3].w);
        b = (c - (firstbitlow(c)));
      }
      break;
    }
    case 1: {
      [branch] if (int(uint(int(b) >> (a & 31))) >= int(uniforms[0].z)) {
        a += (firstbitlow(max(a, 2034618721u)));
      }
      u += (uint(int(v) >> (uniforms[3].z & 31)) / (0u | 1));
      break;
    }
    case 2: {
      u += ((countbits(u)) + 2626674001u);
      [forcecase] switch (uint(int(u) >> (v & 31)) & 7) {
      case 2:
      default: {
        b += uint(int(array[uniforms[2].z & 3]) >> (1824778183u & 31));
        u = (uniforms[1].z - uint(min(int(u), int(uniforms[1].z))));
        break;
      }
      case 3:
      case 4: {
        u ^= ((((u ^ uniforms[0].z) & 1) == 0 ? u : v) << ((uniforms[0].z * 2147483648u) & 31));
        break;
      }
      }
      break;
    }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v = ((v >> (3444458816u & 31)) >> (886359726u & 31));
        array[(a - id) & 3] = c;
        u = uint(max(int((int(i1) >= int(i0) ? v : u)), int(1800256581u)));
        b = c;
      } }
      u += (firstbitlow(((v & 3) != (v & 3) ? v : uniforms[2].z)));
      [branch] if (uniforms[u & 3].w < (countbits(u))) { continue; }
    } }
    v ^= (v % (u | 2));
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((a - uniforms[1].z) & 3) != (max(d, id) & 3)) { continue; }
    { uint t = a; a = b; b = t; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 85;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
